// Linux keeps the low-latency switch among the driver's serial_struct flags
// (ASYNC_LOW_LATENCY through TIOCGSERIAL/TIOCSSERIAL); it lives here so the
// rest of the backend stays plain termios.
#include "platform/serial_low_latency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace lcdpic::platform {

void RequestLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
    return;
  }
  if ((info.flags & ASYNC_LOW_LATENCY) != 0) {
    return;
  }
  info.flags |= ASYNC_LOW_LATENCY;
  (void)ioctl(fd, TIOCSSERIAL, &info);
}

}  // namespace lcdpic::platform
