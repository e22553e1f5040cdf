// The name Device Manager shows for each present port device ("USB Serial
// Port (COM5)"), by the port name its driver gave it ("COM5"). Ports that no
// device describes (a system without the device installer's records, as
// under an emulation layer) are simply absent.
#pragma once

#include <map>
#include <string>

namespace lcdpic::serial {

std::map<std::string, std::string> PortDeviceNames();

}  // namespace lcdpic::serial
