// The notification target on POSIX: a bounded queue of our own (queue_state.h)
// whose wake-up descriptor is readable while notices are pending.
#include "platform/notify_target.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/last_error.h"
#include "platform/notice_registry.h"
#include "platform/queue_state.h"

namespace lcdpic::platform {
namespace detail {

namespace {

// A refused notice: the code, and the same in words.
bool RefusePost(std::uint32_t code) {
  SetLastError(code, OsError{static_cast<int>(code), "PostMessage", LastErrorText(code)});
  return false;
}

}  // namespace

class NoticeQueue {
 public:
  NoticeQueue(std::shared_ptr<QueueState> queue, ThreadId owner, NoticeHandler handler)
      : FQueue(std::move(queue)), FOwner(owner), FHandler(std::move(handler)) {}

  bool Post(Message notice) {
    switch (FQueue->Push(std::move(notice))) {
      case PushResult::Queued:
        return true;
      case PushResult::Full:
        return RefusePost(kErrorNotEnoughQuota);
      case PushResult::Closed:
        break;
    }
    return RefusePost(kErrorInvalidWindowHandle);
  }

  // One notice at a time, with no lock held while the handler runs, so a
  // handler may post, dispatch again or destroy the target.
  void Dispatch() {
    if (CurrentThreadId() != FOwner) {
      return;
    }
    Message notice;
    while (FQueue->Pop(&notice)) {
      FHandler(notice);
      notice = Message{};
    }
  }

  void Close() { FQueue->Close(); }
  Waitable Wake() const { return FQueue->AsWaitable(); }
  ThreadId Owner() const { return FOwner; }

 private:
  std::shared_ptr<QueueState> FQueue;
  ThreadId FOwner;
  NoticeHandler FHandler;
};

ThreadId OwnerOf(const NoticeQueue& target) { return target.Owner(); }

void DispatchTarget(NoticeQueue& target) { target.Dispatch(); }

bool SleepUntilNotice(std::uint32_t ms) {
  std::vector<Waitable> wakes;
  for (const auto& target : TargetsOwnedBy(CurrentThreadId())) wakes.push_back(target->Wake());
  return WaitForMultipleObjects(wakes, ms) != kWaitFailed;
}

}  // namespace detail

bool NotifyHandle::Post(Message notice) const {
  if (!FQueue) {
    return detail::RefusePost(kErrorInvalidWindowHandle);
  }
  return FQueue->Post(std::move(notice));
}

bool NotifyHandle::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        Block block) const {
  return Post(Message{message, wParam, lParam, std::move(block), {}});
}

std::unique_ptr<NotifyTarget> NotifyTarget::Create(NoticeHandler handler) {
  auto queue = detail::QueueState::Create(kDefaultQueueCapacity);
  if (!queue) {
    return nullptr;
  }
  auto notices = std::make_shared<detail::NoticeQueue>(std::move(queue), CurrentThreadId(),
                                                       std::move(handler));
  detail::AddTarget(notices);
  return std::unique_ptr<NotifyTarget>(new NotifyTarget(std::move(notices)));
}

NotifyTarget::~NotifyTarget() { FQueue->Close(); }

NotifyHandle NotifyTarget::Handle() const { return NotifyHandle(FQueue); }

void NotifyTarget::Dispatch() {
  // Held by a local so that a handler destroying this target does not pull
  // the queue out from under the loop.
  const auto queue = FQueue;
  queue->Dispatch();
}

Waitable NotifyTarget::Wake() const { return FQueue->Wake(); }

bool NotifyTarget::Pending() const { return WaitForMultipleObjects({Wake()}, 0) == 0; }

ThreadId NotifyTarget::Owner() const { return FQueue->Owner(); }

}  // namespace lcdpic::platform
