// What both backends of the serial device share: the timeouts as last set,
// which each backend applies in its own way.
#include "platform/serial_device.h"

namespace lcdpic::platform {

bool SerialDevice::GetTimeouts(CommTimeouts* timeouts) const {
  timeouts->ReadIntervalTimeout = FReadInterval.load();
  timeouts->ReadTotalTimeoutMultiplier = FReadMultiplier.load();
  timeouts->ReadTotalTimeoutConstant = FReadConstant.load();
  timeouts->WriteTotalTimeoutMultiplier = FWriteMultiplier.load();
  timeouts->WriteTotalTimeoutConstant = FWriteConstant.load();
  return true;
}

}  // namespace lcdpic::platform
