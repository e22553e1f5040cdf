// What the system can tell about why a device will not open for us: the
// group that owns it when we are not a member (permission denied), and the
// processes that hold it open (busy). Facts only; the programs phrase them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lcdpic::platform {

struct DeviceHolder {
  int pid = 0;
  std::string name;  // the process's command name, empty when unreadable
};

// The name of the group that owns `path`, when that group grants access
// that its owner does not give us and this process is not a member of it.
// Nullopt when the path cannot be examined or membership would not help.
std::optional<std::string> GroupNotJoined(const std::string& path);

// The processes with `path` open, as far as /proc lets us see (another
// user's descriptors are hidden unless we are privileged), in pid order.
std::vector<DeviceHolder> DeviceHolders(const std::string& path);

}  // namespace lcdpic::platform
