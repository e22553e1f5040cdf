// Thread message queues on POSIX, which has none: bounded queues of our own
// (queue_state.h) in a registry by thread id.
#include "platform/thread_queue.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/last_error.h"
#include "platform/queue_state.h"

namespace lcdpic::platform {
namespace detail {

namespace {

// The registry is heap-made and never destroyed, so thread-exit destructors that run late can
// still use it.
std::mutex g_registry_mutex;
// The weak_ptr entries keep no queue alive; a queue is owned by its Thread object and by its
// thread's t_current.
std::map<ThreadId, std::weak_ptr<QueueState>>& Registry() {
  static auto* registry = new std::map<ThreadId, std::weak_ptr<QueueState>>();
  return *registry;
}

std::shared_ptr<QueueState> FindQueue(ThreadId id) {
  std::lock_guard lock(g_registry_mutex);
  const auto it = Registry().find(id);
  // An expired entry yields null, which a post treats as an unknown thread.
  return it == Registry().end() ? nullptr : it->second.lock();
}

// The calling thread's queue and id; unregistered when the thread exits.
struct CurrentThreadQueue {
  ThreadId id = 0;
  std::shared_ptr<QueueState> queue;

  // Closing before erasing means a poster that already found the queue gets Closed instead of
  // queuing where no one will read.
  ~CurrentThreadQueue() {
    if (queue) {
      queue->Close();
      std::lock_guard lock(g_registry_mutex);
      Registry().erase(id);
    }
  }
};

thread_local CurrentThreadQueue t_current;

}  // namespace

ThreadId NextThreadId() {
  // The first id is 1, so a t_current.id of 0 means no queue was made.
  static std::atomic<ThreadId> next{1};
  return next.fetch_add(1);
}

void RegisterQueue(ThreadId id, const std::shared_ptr<QueueState>& queue) {
  std::lock_guard lock(g_registry_mutex);
  Registry()[id] = queue;
}

void UnregisterQueue(ThreadId id) {
  std::lock_guard lock(g_registry_mutex);
  Registry().erase(id);
}

void AdoptQueue(ThreadId id, std::shared_ptr<QueueState> queue) {
  t_current.id = id;
  t_current.queue = std::move(queue);
}

// A thread not made by platform::Thread gets its own queue and id on first use; when the queue
// cannot be made this returns null and the next call tries again.
std::shared_ptr<QueueState> CurrentQueue() {
  if (!t_current.queue) {
    auto queue = QueueState::Create(kDefaultQueueCapacity);
    if (!queue) {
      return nullptr;
    }
    const ThreadId id = NextThreadId();
    RegisterQueue(id, queue);
    AdoptQueue(id, std::move(queue));
  }
  return t_current.queue;
}

}  // namespace detail

namespace {

// A refused post: the code the callers test for, and the same in words.
bool Refuse(std::uint32_t code) {
  // The code goes into the last error, which callers test, and into an OsError that carries its
  // text.
  SetLastError(code, OsError{static_cast<int>(code), "PostThreadMessage", LastErrorText(code)});
  return false;
}

}  // namespace

bool PostThreadMessage(ThreadId id, Message message) {
  const auto queue = detail::FindQueue(id);
  if (!queue) {
    return Refuse(kErrorInvalidThreadId);
  }
  // Full is back-pressure and gives kErrorNotEnoughQuota; a queue its thread has closed is refused
  // like a missing one.
  switch (queue->Push(std::move(message))) {
    case detail::PushResult::Queued:
      return true;
    case detail::PushResult::Full:
      return Refuse(kErrorNotEnoughQuota);
    case detail::PushResult::Closed:
      break;
  }
  return Refuse(kErrorInvalidThreadId);
}

bool PostThreadMessage(ThreadId id, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, Block block) {
  return PostThreadMessage(id, Message{message, wParam, lParam, std::move(block), {}});
}

ThreadId CurrentThreadId() {
  detail::CurrentQueue();
  // Because this runs after CurrentQueue, the id is 0 only when no queue could be made.
  return detail::t_current.id;
}

bool PeekMessage(Message* out) {
  const auto queue = detail::CurrentQueue();
  return queue && queue->Pop(out);
}

int MsgWaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms) {
  const auto queue = detail::CurrentQueue();
  if (!queue) {
    return kWaitFailed;
  }
  std::vector<Waitable> all(items.begin(), items.end());
  // The queue's waitable is appended last, so its index equals items.size(), the result that
  // signals a message.
  all.push_back(queue->AsWaitable());
  return WaitForMultipleObjects(all, timeout_ms);
}

void SetCurrentQueueCapacity(std::size_t capacity) {
  if (const auto queue = detail::CurrentQueue()) {
    queue->SetCapacity(capacity);
  }
}

std::size_t QueueRefusals(ThreadId id) {
  const auto queue = detail::FindQueue(id);
  return queue ? queue->Refusals() : 0;
}

}  // namespace lcdpic::platform
