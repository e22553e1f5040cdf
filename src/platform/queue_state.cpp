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
  std::lock_guard lock(mutex_);
  if (closed_) {
    return PushResult::kClosed;
  }
  if (messages_.size() >= capacity_) {
    ++refusals_;
    return PushResult::kFull;
  }
  messages_.push_back(std::move(message));
  wake_->Set();
  return PushResult::kQueued;
}

bool QueueState::Pop(Message* out) {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) {
    wake_->Reset();
    return false;
  }
  *out = std::move(messages_.front());
  messages_.pop_front();
  if (messages_.empty()) {
    wake_->Reset();
  }
  return true;
}

void QueueState::Close() {
  std::deque<Message> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(messages_);
  wake_->Reset();
}

void QueueState::SetCapacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
}

std::size_t QueueState::Refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

}  // namespace lcdpic::platform::detail
