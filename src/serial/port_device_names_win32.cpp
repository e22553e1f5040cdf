// The device installer's records of the ports: it needs the system headers
// with the window manager's part (property sheets, image lists), which the
// other Windows sources leave out, so it is a translation unit of its own.
#include "serial/port_device_names_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The device class of ports, defined here rather than taken from a library.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include "platform/wide_text_win32.h"

namespace lcdpic::serial {

namespace {

// A value of a device's registry key as text, empty when it has none.
std::wstring RegistryText(HKEY key, const wchar_t* value) {
  wchar_t data[256];
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  std::size_t length = size / sizeof(wchar_t);
  while (length > 0 && data[length - 1] == L'\0') --length;
  return std::wstring(data, length);
}

}  // namespace

std::map<std::string, std::string> PortDeviceNames() {
  std::map<std::string, std::string> names;
  const HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return names;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    wchar_t friendly[256];
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                           reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                           nullptr) ||
        type != REG_SZ) {
      continue;
    }
    friendly[255] = L'\0';
    const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) continue;
    const std::wstring port = RegistryText(key, L"PortName");
    RegCloseKey(key);
    if (!port.empty() && friendly[0] != L'\0') {
      names[platform::Utf8FromWide(port)] = platform::Utf8FromWide(std::wstring_view(friendly));
    }
  }
  SetupDiDestroyDeviceInfoList(devices);
  return names;
}

}  // namespace lcdpic::serial
