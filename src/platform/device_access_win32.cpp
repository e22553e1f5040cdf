// On Windows a COM port refused for being in use does not say who holds it
// (finding out needs a debugger's privileges), and there are no device
// groups to join: the system's own text for the error is all there is.
#include "platform/device_access.h"

namespace lcdpic::platform {

std::optional<std::string> GroupNotJoined(const std::string&) { return std::nullopt; }

std::vector<DeviceHolder> DeviceHolders(const std::string&) { return {}; }

}  // namespace lcdpic::platform
