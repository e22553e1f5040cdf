#include "platform/wait_until.h"

#include <algorithm>

#include "platform/notice_registry.h"
#include "platform/process_messages.h"
#include "platform/thread_queue.h"
#include "platform/ticks.h"
#include "platform/wait.h"

namespace lcdpic::platform {
bool WaitUntil(const std::function<bool()>& done, std::uint32_t timeout_ms) {
  const std::uint32_t started = GetTickCount();
  for (;;) {
    ProcessMessages();
    if (done()) {
      return true;
    }
    const std::uint32_t spent = TickDiff(GetTickCount(), started);
    if (timeout_ms != kInfinite && spent >= timeout_ms) {
      return false;
    }
    std::uint32_t sleep_ms = timeout_ms == kInfinite ? kInfinite : timeout_ms - spent;
    if (HasProcessMessagesHook()) {
      sleep_ms = std::min(sleep_ms, kHookIntervalMs);
    }
    if (!detail::SleepUntilNotice(sleep_ms)) {
      // The wait for notices failed at once (its reason stays the thread's
      // last error): sleep plainly instead of spinning, and look again.
      Sleep(std::min(sleep_ms, kHookIntervalMs));
    }
  }
}

}  // namespace lcdpic::platform
