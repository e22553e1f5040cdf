/*
 * Implements the wait with poll. Each Waitable becomes a pollfd with its events. After an EINTR
 * the wait retries with the time left, recomputed from the tick taken once before the loop.
 */
#include "platform/wait.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/last_error.h"
#include "platform/ticks.h"

namespace lcdpic::platform {
namespace {

// Converts the limit to poll's timeout: -1 waits without end, and once the limit is spent 0 makes
// poll return at once. For example, a limit of 100 with 30 spent gives 70.
int PollTimeout(std::uint32_t timeout_ms, std::uint32_t started) {
  if (timeout_ms == kInfinite) {
    return -1;
  }
  const std::uint32_t spent = TickDiff(GetTickCount(), started);
  return spent >= timeout_ms ? 0 : static_cast<int>(timeout_ms - spent);
}

}  // namespace

int WaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms) {
  std::vector<pollfd> fds;
  fds.reserve(items.size());
  for (const Waitable& item : items) {
    fds.push_back(pollfd{item.fd, item.events, 0});
  }
  const std::uint32_t started = GetTickCount();
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), PollTimeout(timeout_ms, started));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0) {
      SetLastError(ErrorFromErrno(errno), CaptureErrno("poll"));
      return kWaitFailed;
    }
    if (ready == 0) {
      return kWaitTimeout;
    }
    // The lowest ready index wins; a descriptor reported invalid before any ready one fails the
    // whole wait.
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // POLLNVAL means the descriptor was closed under the wait.
      if ((fds[i].revents & POLLNVAL) != 0) {
        errno = EBADF;
        SetLastError(kErrorInvalidHandle, CaptureErrno("poll"));
        return kWaitFailed;
      }
      if (fds[i].revents != 0) {
        return static_cast<int>(i);
      }
    }
  }
}

}  // namespace lcdpic::platform
