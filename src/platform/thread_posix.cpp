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

// The gate between Create and the body: Run waits on `changed` until `released`, then reads
// `run_body` and `priority`; WaitFor waits on the same variable for the end.
struct Thread::State {
  std::shared_ptr<detail::QueueState> queue;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  // Resume sets both flags, but Join sets only `released`, so a thread that was never resumed
  // passes the gate and skips Execute.
  bool released = false;
  bool run_body = false;
  ThreadPriority priority = ThreadPriority::Normal;
};

namespace {

// A lower nice value gives more processor time, so Highest maps to -5, AboveNormal to -2 and
// Normal to the default 0.
int NiceFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::Highest:
      return -5;
    case ThreadPriority::AboveNormal:
      return -2;
    case ThreadPriority::Normal:
      break;
  }
  return 0;
}

void ApplyOwnPriority(ThreadPriority priority) {
  if (priority != ThreadPriority::Normal) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceFor(priority));
  }
}

}  // namespace

// The queue is made and registered before any thread exists, so posts to Id() are accepted from
// construction on; a null queue makes Create fail.
Thread::Thread() : FState(std::make_unique<State>()), FId(detail::NextThreadId()) {
  FState->queue = detail::QueueState::Create(kDefaultQueueCapacity);
  if (FState->queue) {
    detail::RegisterQueue(FId, FState->queue);
  }
}

// Joining first ensures the body has ended before the queue is closed, releasing queued blocks,
// and unregistered, so later posts fail with kErrorInvalidThreadId.
Thread::~Thread() {
  Join();
  if (FState->queue) {
    FState->queue->Close();
  }
  detail::UnregisterQueue(FId);
}

bool Thread::Create() {
  if (!FState->queue) {
    SetLastError(kErrorNotEnoughMemory);
    return false;
  }
  try {
    // The thread starts at once but stops at Run's gate until Resume or Join.
    FState->thread = std::thread([this] { Run(); });
  } catch (const std::system_error& failure) {
    SetLastError(kErrorNotEnoughMemory,
                 OsError{failure.code().value(), "pthread_create", failure.code().message()});
    return false;
  }
  return true;
}

// This only stores the value; Run applies it on the thread itself after release, because the call
// names the calling thread.
void Thread::SetPriority(ThreadPriority priority) {
  std::lock_guard lock(FState->mutex);
  FState->priority = priority;
}

void Thread::Resume() {
  std::lock_guard lock(FState->mutex);
  FState->released = true;
  FState->run_body = true;
  FState->changed.notify_all();
}

void Thread::SetQueueCapacity(std::size_t capacity) {
  if (FState->queue) {
    FState->queue->SetCapacity(capacity);
  }
}

bool Thread::WaitFor(std::uint32_t timeout_ms) {
  std::unique_lock lock(FState->mutex);
  const auto ended = [this] { return FFinished.load(); };
  if (timeout_ms == kInfinite) {
    FState->changed.wait(lock, ended);
    return true;
  }
  // FFinished is checked under the mutex that Run holds while notifying, so the end cannot be
  // missed; at the limit wait_for returns the predicate's value.
  return FState->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ended);
}

void Thread::CloseQueue() {
  if (FState->queue) {
    FState->queue->Close();
  }
}

void Thread::Join() {
  // After the first join the thread is not joinable, so the destructor's later call returns here.
  if (!FState->thread.joinable()) {
    return;
  }
  {
    // A thread never resumed is let go without running its body.
    std::lock_guard lock(FState->mutex);
    FState->released = true;
    FState->changed.notify_all();
  }
  FState->thread.join();
}

bool Thread::SetCores(const CoreMask& mask) {
  if (!FState->thread.joinable() || mask.Empty()) return false;
  const cpu_set_t set = detail::ToCpuSet(mask);
  return pthread_setaffinity_np(FState->thread.native_handle(), sizeof set, &set) == 0;
}

CoreMask Thread::Cores() const {
  if (!FState->thread.joinable()) return {};
  cpu_set_t set;
  CPU_ZERO(&set);
  if (pthread_getaffinity_np(FState->thread.native_handle(), sizeof set, &set) != 0) return {};
  return detail::FromCpuSet(set);
}

void Thread::Run() {
  // Gives the body's thread-local queue the object's queue, so CurrentThreadId() on the body
  // returns Id() rather than registering a new one.
  detail::AdoptQueue(FId, FState->queue);
  bool run_body = false;
  ThreadPriority priority = ThreadPriority::Normal;
  {
    std::unique_lock lock(FState->mutex);
    FState->changed.wait(lock, [this] { return FState->released; });
    run_body = FState->run_body;
    priority = FState->priority;
  }
  if (run_body) {
    ApplyOwnPriority(priority);
    Execute();
  }
  // The queue is closed whether or not the body ran, so posts made after this point fail instead
  // of queuing.
  FState->queue->Close();
  std::lock_guard lock(FState->mutex);
  FFinished.store(true);
  FState->changed.notify_all();
}

}  // namespace lcdpic::platform
