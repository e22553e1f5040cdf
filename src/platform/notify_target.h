// The notification target: where the port threads post their notices for the
// window's thread. It is owned by the thread that creates it (the owner);
// any thread may post through a NotifyHandle; notices are handled, in the
// order posted, on the owner thread only, by Dispatch() or ProcessMessages().
//
// On POSIX, Fd() becomes readable while notices are pending, so an event
// loop (the Qt window's) can watch it and call Dispatch(). On Windows the
// target is a message-only window of the owner thread, whose notices any
// message loop of that thread dispatches. The queue holds at most
// kDefaultQueueCapacity notices; a post to a full target fails with
// kErrorNotEnoughQuota, a post to a destroyed target with
// kErrorInvalidWindowHandle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/message.h"
#include "platform/thread_queue.h"
#include "platform/wait.h"

namespace lcdpic::platform {

namespace detail {
class NoticeQueue;
}

// Handles one notice on the owner thread; the notice's block is its own.
using NoticeHandler = std::function<void(Message& notice)>;

// What a posting thread keeps: cheap to copy, safe to use after the target
// is gone (posts then fail).
class NotifyHandle {
 public:
  NotifyHandle() = default;
  bool Post(Message notice) const;
  bool Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
            Block block = {}) const;

 private:
  friend class NotifyTarget;
  explicit NotifyHandle(std::shared_ptr<detail::NoticeQueue> queue) : FQueue(std::move(queue)) {}
  std::shared_ptr<detail::NoticeQueue> FQueue;
};

class NotifyTarget {
 public:
  // Returns null when the wake-up descriptor cannot be made (last error set).
  static std::unique_ptr<NotifyTarget> Create(NoticeHandler handler);
  ~NotifyTarget();
  NotifyTarget(const NotifyTarget&) = delete;
  NotifyTarget& operator=(const NotifyTarget&) = delete;

  NotifyHandle Handle() const;

  // Handles the notices pending now, on the owner thread; a no-op on any
  // other thread. Safe to re-enter from a handler.
  void Dispatch();

  // True while notices are pending.
  bool Pending() const;
#if !defined(_WIN32)
  // Ready (its descriptor readable) while notices are pending.
  Waitable Wake() const;
  int Fd() const { return Wake().fd; }
#endif
  ThreadId Owner() const;

 private:
  explicit NotifyTarget(std::shared_ptr<detail::NoticeQueue> queue) : FQueue(std::move(queue)) {}
  std::shared_ptr<detail::NoticeQueue> FQueue;
};

}  // namespace lcdpic::platform
