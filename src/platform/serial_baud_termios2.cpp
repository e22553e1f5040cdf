// The kernel's termios2 lives here alone: <asm/termbits.h> redefines what
// <termios.h> declares, so no file may include both.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/serial_baud.h"

namespace lcdpic::platform {

bool WriteBaudRateOther(int fd, std::uint32_t rate) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) {
    return false;
  }
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
  settings.c_cflag |= BOTHER;
  // Input rate bits zero: the input runs at the output rate.
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD << IBSHIFT);
  settings.c_ospeed = rate;
  return ioctl(fd, TCSETS2, &settings) == 0;
}

bool ReadBaudRate(int fd, std::uint32_t* rate) {
  struct termios2 settings {};
  if (ioctl(fd, TCGETS2, &settings) != 0) {
    return false;
  }
  *rate = settings.c_ospeed;
  return true;
}

}  // namespace lcdpic::platform
