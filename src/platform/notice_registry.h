// Internal to the platform layer: how ProcessMessages finds the notification
// targets owned by the calling thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/thread_queue.h"
#include "platform/wait.h"

namespace lcdpic::platform::detail {

class NoticeQueue;

std::vector<std::shared_ptr<NoticeQueue>> TargetsOwnedBy(ThreadId owner);
void DispatchTarget(NoticeQueue& target);
// What wakes for the targets `owner` owns: ready while notices are pending.
std::vector<Waitable> WakesOwnedBy(ThreadId owner);

}  // namespace lcdpic::platform::detail
