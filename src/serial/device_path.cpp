/*
 * Turns a port name into the path to open. A name of "COM" in any case followed by a decimal
 * number of 10 or more gets the device-namespace prefix: "com12" becomes \\.\com12 with its case
 * kept. "COM3", "COM" or "COMx" pass unchanged.
 */
#include "serial/device_path.h"

#include <cctype>
#include <cstdint>

namespace lcdpic::serial {
namespace {

// The Win32 device namespace, needed for COM10 and above.
constexpr std::string_view kDeviceNamespace = "\\\\.\\";

bool ParsePortNumber(std::string_view digits, std::uint32_t* value) {
  if (digits.empty()) {
    return false;
  }
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return false;
    }
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so number stays small enough that the uint64 never overflows;
    // *value is written only on success.
    if (number > 0x7FFFFFFFu) {
      return false;
    }
  }
  *value = static_cast<std::uint32_t>(number);
  return true;
}

bool HasComPrefix(std::string_view name) {
  return name.size() >= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'M';
}

}  // namespace

std::string DevicePath(std::string_view comm_name) {
  std::uint32_t number = 0;
  if (HasComPrefix(comm_name) && ParsePortNumber(comm_name.substr(3), &number) && number >= 10) {
    std::string path(kDeviceNamespace);
    path += comm_name;
    return path;
  }
  return std::string(comm_name);
}

}  // namespace lcdpic::serial
