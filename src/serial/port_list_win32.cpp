// Ports on Windows: the names the system lists under
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM (one value per port, its
// data the port's name), in number order: COM2 before COM10, each with the
// name Device Manager shows for its device, when the device installer knows
// one. The virtual ports of the board emulator exist on Linux only (its
// registration is not built here), so every path is a real port.
#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"
#include "serial/port_device_names_win32.h"
#include "serial/port_list.h"

#include <winreg.h>

namespace lcdpic::serial {
namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The number of a "COMn" name, any case.
std::optional<unsigned long> ComNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 12) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return std::nullopt;
  }
  unsigned long number = 0;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return number;
}

// COM ports by number, then any other name in text order.
bool PortLess(const std::string& a, const std::string& b) {
  const auto na = ComNumber(a);
  const auto nb = ComNumber(b);
  if (na && nb) return *na != *nb ? *na < *nb : a < b;
  if (na || nb) return na.has_value();
  return a < b;
}

std::vector<std::string> SerialCommNames() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return names;  // no serial port has ever been seen: the key is missing
  }
  for (DWORD index = 0;; ++index) {
    wchar_t value_name[256];
    DWORD value_name_size = 256;
    wchar_t data[256];
    DWORD data_size = sizeof data;
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, index, value_name, &value_name_size, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &data_size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || type != REG_SZ) continue;
    std::size_t length = data_size / sizeof(wchar_t);
    while (length > 0 && data[length - 1] == L'\0') --length;
    if (length > 0) names.push_back(platform::Utf8FromWide(std::wstring_view(data, length)));
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end(), PortLess);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::vector<PortEntry> LoadPorts() {
  std::vector<PortEntry> ports;
  const std::map<std::string, std::string> friendly = PortDeviceNames();
  for (std::string& name : SerialCommNames()) {
    const auto described = friendly.find(name);
    std::string description = described != friendly.end() ? described->second : std::string();
    ports.push_back(PortEntry{std::move(name), false, std::move(description)});
  }
  return ports;
}

std::vector<std::string> LoadPortNames() {
  std::vector<std::string> names;
  for (PortEntry& port : LoadPorts()) names.push_back(std::move(port.path));
  return names;
}

// "com3" is opened as COM3; the system's names are not case-sensitive, but
// the operator reads back what the port list shows.
std::string ResolvePortName(const std::string& given) {
  if (ComNumber(given)) {
    std::string name = given;
    for (std::size_t i = 0; i < 3; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return name;
  }
  return given;
}

std::string ResolvePortName(const std::string& given, const fs::path&) { return ResolvePortName(given); }

bool CheckVirtualPortAlive(const std::string&, platform::OsError*) { return true; }

}  // namespace lcdpic::serial
