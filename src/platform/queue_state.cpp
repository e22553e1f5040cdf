// The bounded message queue behind the POSIX thread queues and behind the
// notification targets on every system.
#include "platform/queue_state.h"

#include <utility>

namespace lcdpic::platform::detail {

std::shared_ptr<QueueState> QueueState::Create(std::size_t capacity) {
  auto wake = Event::Create(false);
  if (!wake) {
    return nullptr;
  }
  return std::shared_ptr<QueueState>(new QueueState(capacity, std::move(wake)));
}

PushResult QueueState::Push(Message message) {
  std::lock_guard lock(FMutex);
  if (FClosed) {
    return PushResult::Closed;
  }
  // A full queue refuses instead of blocking the pusher. Refusals counts each refusal, and the
  // moved-in message is released when this call returns.
  if (FMessages.size() >= FCapacity) {
    ++FRefusals;
    return PushResult::Full;
  }
  FMessages.push_back(std::move(message));
  FWake->Set();
  return PushResult::Queued;
}

bool QueueState::Pop(Message* out) {
  std::lock_guard lock(FMutex);
  if (FMessages.empty()) {
    // Resetting when nothing is left keeps the wake event set only while messages are pending, so
    // a waiter that finds the queue empty does not wake again at once.
    FWake->Reset();
    return false;
  }
  *out = std::move(FMessages.front());
  FMessages.pop_front();
  if (FMessages.empty()) {
    FWake->Reset();
  }
  return true;
}

void QueueState::Close() {
  // Declared before the lock, so the dropped messages are destroyed after the mutex is released.
  std::deque<Message> dropped;
  std::lock_guard lock(FMutex);
  FClosed = true;
  dropped.swap(FMessages);
  FWake->Reset();
}

void QueueState::SetCapacity(std::size_t capacity) {
  std::lock_guard lock(FMutex);
  FCapacity = capacity;
}

std::size_t QueueState::Refusals() const {
  std::lock_guard lock(FMutex);
  return FRefusals;
}

}  // namespace lcdpic::platform::detail
