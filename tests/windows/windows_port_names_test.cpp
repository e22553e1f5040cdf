// The names Device Manager shows beside the COM names: a port device is
// recorded with the system's device installer for the port mapped to a
// board in this run (LCDPIC_TEST_PORT), in this run's own Wine prefix, and
// removed again. The emulation layer records no device of its own for a
// mapped port, so before that the port has its COM name alone.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "serial/port_list.h"

namespace lcdpic::serial {
namespace {

// A port device in the class of ports, as a driver's installation records
// it: its friendly name, and the port name in its device key.
class TRecordedPortDevice {
 public:
  TRecordedPortDevice(const std::wstring& friendly, const std::wstring& port) {
    FDevices = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    FDevice.cbSize = sizeof FDevice;
    if (FDevices == INVALID_HANDLE_VALUE ||
        !SetupDiCreateDeviceInfoW(FDevices, L"Ports", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                  DICD_GENERATE_ID, &FDevice) ||
        !SetupDiRegisterDeviceInfo(FDevices, &FDevice, 0, nullptr, nullptr, nullptr)) {
      ADD_FAILURE() << "cannot record a port device: error " << GetLastError();
      return;
    }
    FRegistered = true;
    EXPECT_TRUE(SetupDiSetDeviceRegistryPropertyW(FDevices, &FDevice, SPDRP_FRIENDLYNAME,
                                                  reinterpret_cast<const BYTE*>(friendly.c_str()),
                                                  static_cast<DWORD>((friendly.size() + 1) * sizeof(wchar_t))))
        << GetLastError();
    const HKEY key = SetupDiCreateDevRegKeyW(FDevices, &FDevice, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (key == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot make the device's key: error " << GetLastError();
      return;
    }
    EXPECT_EQ(RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                             static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~TRecordedPortDevice() {
    if (FRegistered) SetupDiRemoveDevice(FDevices, &FDevice);
    if (FDevices != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(FDevices);
  }
  TRecordedPortDevice(const TRecordedPortDevice&) = delete;
  TRecordedPortDevice& operator=(const TRecordedPortDevice&) = delete;

 private:
  HDEVINFO FDevices = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA FDevice{};
  bool FRegistered = false;
};

const PortEntry* Find(const std::vector<PortEntry>& ports, const std::string& path) {
  const auto found = std::find_if(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.path == path; });
  return found == ports.end() ? nullptr : &*found;
}

TEST(WindowsPortNamesTest, APortShowsTheNameItsDeviceIsRecordedUnderAndOnlyThatPort) {
  const char* mapped = std::getenv("LCDPIC_TEST_PORT");
  if (mapped == nullptr) GTEST_SKIP() << "no COM port mapped to a board for this run";
  const std::string port = mapped;

  const std::vector<PortEntry> plain = LoadPorts();
  ASSERT_NE(Find(plain, port), nullptr) << port;
  EXPECT_EQ(Find(plain, port)->description, "") << "no device is recorded for " << port;

  const std::wstring wide_port(port.begin(), port.end());
  {
    // A name in Chinese, as a Chinese driver names its ports; and a second
    // device for a port number that only begins like the mapped one.
    TRecordedPortDevice device(L"USB 串行端口 (" + wide_port + L")", wide_port);
    TRecordedPortDevice other(L"Other Port (" + wide_port + L"0)", wide_port + L"0");
    const std::vector<PortEntry> described = LoadPorts();
    ASSERT_NE(Find(described, port), nullptr) << port;
    EXPECT_EQ(Find(described, port)->description, "USB 串行端口 (" + port + ")");
    EXPECT_EQ(Find(described, port + "0"), nullptr) << "a device alone makes no port";
    for (const PortEntry& other_port : described) {
      if (other_port.path != port) {
        EXPECT_EQ(other_port.description, "") << other_port.path;
      }
    }
  }
  const std::vector<PortEntry> after = LoadPorts();
  ASSERT_NE(Find(after, port), nullptr) << port;
  EXPECT_EQ(Find(after, port)->description, "") << "the device was removed";
}

}  // namespace
}  // namespace lcdpic::serial
