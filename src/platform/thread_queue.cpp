// What both backends of the thread queues share: a post whose refusal is
// its result, read from the last error where the backend left it.
#include "platform/thread_queue.h"

#include <utility>

#include "platform/last_error.h"

namespace lcdpic::platform {

OsError TryPostThreadMessage(ThreadId id, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam, Block block) {
  if (PostThreadMessage(id, message, wParam, lParam, std::move(block))) return {};
  return LastOsError();
}

}  // namespace lcdpic::platform
