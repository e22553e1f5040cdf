// Internal to the platform layer: how ProcessMessages finds the notification
// targets owned by the calling thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/thread_queue.h"

namespace lcdpic::platform::detail {

class NoticeQueue;

std::vector<std::shared_ptr<NoticeQueue>> TargetsOwnedBy(ThreadId owner);
void DispatchTarget(NoticeQueue& target);
// The wake-up descriptors of the targets `owner` owns: readable while
// notices are pending.
std::vector<int> WakeFdsOwnedBy(ThreadId owner);

}  // namespace lcdpic::platform::detail
