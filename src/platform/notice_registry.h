// Internal to the platform layer: how ProcessMessages finds the notification
// targets owned by the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/thread_queue.h"

namespace lcdpic::platform::detail {

class NoticeQueue;

// Every target made is listed (weakly), so a thread's message processing
// finds its own; the list is the same on every system.
void AddTarget(std::weak_ptr<NoticeQueue> target);
std::vector<std::shared_ptr<NoticeQueue>> TargetsOwnedBy(ThreadId owner);
// What the list needs of each system's notice queue.
ThreadId OwnerOf(const NoticeQueue& target);
void DispatchTarget(NoticeQueue& target);
// Sleeps until a notice is pending for a target the calling thread owns, or
// `ms` passes. False when the wait itself failed (the last error says why)
// and returned at once without sleeping.
bool SleepUntilNotice(std::uint32_t ms);

}  // namespace lcdpic::platform::detail
