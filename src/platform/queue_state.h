// Internal to the platform layer: the bounded message queue behind thread
// queues and notification targets. Any thread may push; the owning thread
// pops. Its wake event is signalled exactly while messages are pending.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/event.h"
#include "platform/message.h"
#include "platform/thread_queue.h"
#include "platform/wait.h"

namespace lcdpic::platform::detail {

enum class PushResult { Queued, Full, Closed };

class QueueState {
 public:
  // Null when the wake event cannot be made (last error set).
  static std::shared_ptr<QueueState> Create(std::size_t capacity);

  // A refused message is released here, with its block.
  PushResult Push(Message message);
  bool Pop(Message* out);

  // Refuses every later push and releases what is pending.
  void Close();

  void SetCapacity(std::size_t capacity);
  std::size_t Refusals() const;
  Waitable AsWaitable() const { return FWake->AsWaitable(); }

 private:
  QueueState(std::size_t capacity, std::unique_ptr<Event> wake)
      : FCapacity(capacity), FWake(std::move(wake)) {}

  mutable std::mutex FMutex;
  std::deque<Message> FMessages;
  std::size_t FCapacity;
  std::size_t FRefusals = 0;
  bool FClosed = false;
  std::unique_ptr<Event> FWake;
};

// The queue of the calling thread; made and registered on first use.
std::shared_ptr<QueueState> CurrentQueue();

// Registers `queue` as thread `id`'s and makes it the calling thread's queue
// (platform::Thread does this first thing on its new thread).
void AdoptQueue(ThreadId id, std::shared_ptr<QueueState> queue);

}  // namespace lcdpic::platform::detail

namespace lcdpic::platform::detail {

ThreadId NextThreadId();
void RegisterQueue(ThreadId id, const std::shared_ptr<QueueState>& queue);
void UnregisterQueue(ThreadId id);

}  // namespace lcdpic::platform::detail
