// The path the serial component opens for a port name: names "COMn" with n
// of 10 or more need the device-namespace prefix \\.\ in front, every other
// name opens as given (on Linux the names are device paths such as
// /dev/ttyUSB0, which pass unchanged).
#pragma once

#include <string>
#include <string_view>

namespace lcdpic::serial {

// "COM" is matched without regard to case; the rest must be a non-empty run
// of decimal digits whose value fits 32 bits.
std::string DevicePath(std::string_view comm_name);

}  // namespace lcdpic::serial
