// What both backends of the serial device share: the timeouts as last set,
// which each backend applies in its own way.
#include "platform/serial_device.h"

namespace lcdpic::platform {

bool SerialDevice::GetTimeouts(CommTimeouts* timeouts) const {
  timeouts->ReadIntervalTimeout = read_interval_.load();
  timeouts->ReadTotalTimeoutMultiplier = read_multiplier_.load();
  timeouts->ReadTotalTimeoutConstant = read_constant_.load();
  timeouts->WriteTotalTimeoutMultiplier = write_multiplier_.load();
  timeouts->WriteTotalTimeoutConstant = write_constant_.load();
  return true;
}

}  // namespace lcdpic::platform
