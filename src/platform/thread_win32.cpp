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
    case ThreadPriority::Highest:
      return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::AboveNormal:
      return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::Normal:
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

Thread::Thread() : FState(std::make_unique<State>()), FId(detail::NextThreadId()) {
  detail::RegisterThreadQueue(FId);
}

Thread::~Thread() {
  Join();
  detail::CloseThreadQueue(FId, true);
}

bool Thread::Create() {
  auto start = [](void* self) -> DWORD {
    static_cast<Thread*>(self)->Run();
    return 0;
  };
  FState->handle = CreateThread(nullptr, 0, start, this, CREATE_SUSPENDED, nullptr);
  return FState->handle != nullptr || KeepLastError("CreateThread");
}

void Thread::SetPriority(ThreadPriority priority) {
  if (FState->handle != nullptr) {
    (void)SetThreadPriority(FState->handle, SystemPriority(priority));
  }
}

void Thread::Resume() {
  if (FState->handle == nullptr || FState->resumed) return;
  FState->run_body.store(true);
  FState->resumed = true;
  ResumeThread(FState->handle);
}

void Thread::SetQueueCapacity(std::size_t capacity) { detail::SetThreadQueueCapacity(FId, capacity); }

bool Thread::WaitFor(std::uint32_t timeout_ms) {
  if (FState->handle == nullptr) return true;
  return WaitForSingleObject(FState->handle, timeout_ms) == WAIT_OBJECT_0;
}

void Thread::CloseQueue() { detail::CloseThreadQueue(FId, false); }

void Thread::Join() {
  if (FState->handle == nullptr) {
    return;
  }
  if (!FState->resumed) {
    // Let go without running the body.
    FState->resumed = true;
    ResumeThread(FState->handle);
  }
  WaitForSingleObject(FState->handle, INFINITE);
  CloseHandle(FState->handle);
  FState->handle = nullptr;
}

bool Thread::SetCores(const CoreMask& mask) {
  if (FState->handle == nullptr || mask.Empty()) return false;
  const auto cores = static_cast<DWORD_PTR>(mask.Words.front());
  if (cores == 0 || SetThreadAffinityMask(FState->handle, cores) == 0) return false;
  FState->cores = cores;
  return true;
}

CoreMask Thread::Cores() const {
  if (FState->handle == nullptr) return {};
  const DWORD_PTR cores = FState->cores != 0 ? FState->cores : ProcessCores();
  if (cores == 0) return {};
  return CoreMask{{static_cast<std::uint64_t>(cores)}};
}

void Thread::Run() {
  detail::BindThreadQueue(FId);
  if (FState->run_body.load()) {
    Execute();
  }
  detail::CloseThreadQueue(FId, false);
  FFinished.store(true);
}

}  // namespace lcdpic::platform
