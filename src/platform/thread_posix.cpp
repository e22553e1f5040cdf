// Threads are std::threads held at a gate until Resume, so that "created
// suspended" holds: the thread exists (creation can fail and be reported)
// but the body has not started. Priorities are nice values of the thread;
// raising one needs privileges, so a refusal is ignored.
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/core_affinity_native.h"
#include "platform/last_error.h"
#include "platform/queue_state.h"

namespace lcdpic::platform {

struct Thread::State {
  std::shared_ptr<detail::QueueState> queue;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool run_body = false;
  ThreadPriority priority = ThreadPriority::kNormal;
};

namespace {

int NiceFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::kHighest:
      return -5;
    case ThreadPriority::kAboveNormal:
      return -2;
    case ThreadPriority::kNormal:
      break;
  }
  return 0;
}

void ApplyOwnPriority(ThreadPriority priority) {
  if (priority != ThreadPriority::kNormal) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceFor(priority));
  }
}

}  // namespace

Thread::Thread() : state_(std::make_unique<State>()), id_(detail::NextThreadId()) {
  state_->queue = detail::QueueState::Create(kDefaultQueueCapacity);
  if (state_->queue) {
    detail::RegisterQueue(id_, state_->queue);
  }
}

Thread::~Thread() {
  Join();
  if (state_->queue) {
    state_->queue->Close();
  }
  detail::UnregisterQueue(id_);
}

bool Thread::Create() {
  if (!state_->queue) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  try {
    state_->thread = std::thread([this] { Run(); });
  } catch (const std::system_error& failure) {
    SetLastError(kErrorNotEnoughMemory,
                 OsError{failure.code().value(), "pthread_create", failure.code().message()});
    return false;
  }
  return true;
}

void Thread::SetPriority(ThreadPriority priority) {
  std::lock_guard lock(state_->mutex);
  state_->priority = priority;
}

void Thread::Resume() {
  std::lock_guard lock(state_->mutex);
  state_->released = true;
  state_->run_body = true;
  state_->changed.notify_all();
}

void Thread::SetQueueCapacity(std::size_t capacity) {
  if (state_->queue) {
    state_->queue->SetCapacity(capacity);
  }
}

bool Thread::WaitFor(std::uint32_t timeout_ms) {
  std::unique_lock lock(state_->mutex);
  const auto ended = [this] { return finished_.load(); };
  if (timeout_ms == kInfinite) {
    state_->changed.wait(lock, ended);
    return true;
  }
  return state_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended);
}

void Thread::CloseQueue() {
  if (state_->queue) {
    state_->queue->Close();
  }
}

void Thread::Join() {
  if (!state_->thread.joinable()) {
    return;
  }
  {
    // A thread never resumed is let go without running its body.
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  state_->thread.join();
}

bool Thread::SetCores(const CoreMask& mask) {
  if (!state_->thread.joinable() || mask.Empty()) return false;
  const cpu_set_t set = detail::ToCpuSet(mask);
  return pthread_setaffinity_np(state_->thread.native_handle(), sizeof set, &set) == 0;
}

CoreMask Thread::Cores() const {
  if (!state_->thread.joinable()) return {};
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(state_->thread.native_handle(), sizeof set, &set) != 0) return {};
  return detail::FromCpuSet(set);
}

void Thread::Run() {
  detail::AdoptQueue(id_, state_->queue);
  bool run_body = false;
  ThreadPriority priority = ThreadPriority::kNormal;
  {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->released; });
    run_body = state_->run_body;
    priority = state_->priority;
  }
  if (run_body) {
    ApplyOwnPriority(priority);
    Execute();
  }
  state_->queue->Close();
  std::lock_guard lock(state_->mutex);
  finished_.store(true);
  state_->changed.notify_all();
}

}  // namespace lcdpic::platform
