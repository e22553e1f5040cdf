// Events are eventfds: readable while signalled. Set adds to the counter,
// Reset drains it, so the event stays signalled however often it was set.
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/last_error.h"

namespace lcdpic::platform {

std::unique_ptr<Event> Event::Create(bool initially_set, OsError* error) {
  const int fd = eventfd(initially_set ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(CaptureErrnoTo(error, "eventfd")));
    return nullptr;
  }
  return std::unique_ptr<Event>(new Event(fd));
}

Event::~Event() { close(FNative); }

void Event::Set() {
  const eventfd_t one = 1;
  // Fails only when the counter would overflow, and then it is set anyway.
  (void)eventfd_write(FNative, one);
}

void Event::Reset() {
  eventfd_t value = 0;
  (void)eventfd_read(FNative, &value);
}

bool Event::IsSet() const { return Wait(0); }

bool Event::Wait(std::uint32_t timeout_ms) const {
  return WaitForMultipleObjects({AsWaitable()}, timeout_ms) == 0;
}

Waitable Event::AsWaitable() const { return Waitable{FNative, POLLIN}; }

}  // namespace lcdpic::platform
