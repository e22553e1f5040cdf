// Threads are the system's: made suspended, given a priority while held,
// resumed, waited for on their handle. A thread that is never resumed is
// let go at destruction without running its body. Each thread's message
// queue is registered when the object is made, so posts are taken before the
// thread first looks at it (thread_queue_win32.cpp).
#include "platform/thread.h"

#include <atomic>
#include <bit>

#include "platform/last_error.h"
#include "platform/os_error_win32.h"
#include "platform/thread_queue_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

struct Thread::State {
  HANDLE handle = nullptr;
  std::atomic<bool> run_body{false};
  bool resumed = false;
  DWORD_PTR cores = 0;  // the mask set through SetCores; 0: the process's
};

namespace {

int SystemPriority(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::kHighest:
      return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::kAboveNormal:
      return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::kNormal:
      break;
  }
  return THREAD_PRIORITY_NORMAL;
}

DWORD_PTR ProcessCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

}  // namespace

Thread::Thread() : state_(std::make_unique<State>()), id_(detail::NextThreadId()) {
  detail::RegisterThreadQueue(id_);
}

Thread::~Thread() {
  Join();
  detail::CloseThreadQueue(id_, true);
}

bool Thread::Create() {
  auto start = [](void* self) -> DWORD {
    static_cast<Thread*>(self)->Run();
    return 0;
  };
  state_->handle = CreateThread(nullptr, 0, start, this, CREATE_SUSPENDED, nullptr);
  return state_->handle != nullptr || KeepLastError("CreateThread");
}

void Thread::SetPriority(ThreadPriority priority) {
  if (state_->handle != nullptr) {
    (void)SetThreadPriority(state_->handle, SystemPriority(priority));
  }
}

void Thread::Resume() {
  if (state_->handle == nullptr || state_->resumed) return;
  state_->run_body.store(true);
  state_->resumed = true;
  ResumeThread(state_->handle);
}

void Thread::SetQueueCapacity(std::size_t capacity) { detail::SetThreadQueueCapacity(id_, capacity); }

bool Thread::WaitFor(std::uint32_t timeout_ms) {
  if (state_->handle == nullptr) return true;
  return WaitForSingleObject(state_->handle, timeout_ms) == WAIT_OBJECT_0;
}

void Thread::CloseQueue() { detail::CloseThreadQueue(id_, false); }

void Thread::Join() {
  if (state_->handle == nullptr) {
    return;
  }
  if (!state_->resumed) {
    // Let go without running the body.
    state_->resumed = true;
    ResumeThread(state_->handle);
  }
  WaitForSingleObject(state_->handle, INFINITE);
  CloseHandle(state_->handle);
  state_->handle = nullptr;
}

bool Thread::SetCores(const CoreMask& mask) {
  if (state_->handle == nullptr || mask.Empty()) return false;
  const auto cores = static_cast<DWORD_PTR>(mask.Words.front());
  if (cores == 0 || SetThreadAffinityMask(state_->handle, cores) == 0) return false;
  state_->cores = cores;
  return true;
}

CoreMask Thread::Cores() const {
  if (state_->handle == nullptr) return {};
  const DWORD_PTR cores = state_->cores != 0 ? state_->cores : ProcessCores();
  if (cores == 0) return {};
  return CoreMask{{static_cast<std::uint64_t>(cores)}};
}

void Thread::Run() {
  detail::BindThreadQueue(id_);
  if (state_->run_body.load()) {
    Execute();
  }
  detail::CloseThreadQueue(id_, false);
  finished_.store(true);
}

}  // namespace lcdpic::platform
