// Internal to the platform layer: how ProcessMessages finds the notification
// targets owned by the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/thread_queue.h"

namespace lcdpic::platform::detail {

class NoticeQueue;

std::vector<std::shared_ptr<NoticeQueue>> TargetsOwnedBy(ThreadId owner);
void DispatchTarget(NoticeQueue& target);
// Sleeps until a notice is pending for a target the calling thread owns, or
// `ms` passes.
void SleepUntilNotice(std::uint32_t ms);

}  // namespace lcdpic::platform::detail
