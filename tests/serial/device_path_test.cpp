/*
 * Checks that DevicePath returns a port name unchanged unless it is "COM", in any letter case,
 * followed only by decimal digits whose value fits in 32 bits and is at least ten; those names get
 * the "\\.\" device-namespace prefix. Each row pairs an input with the exact expected string.
 */
#include "serial/device_path.h"

#include <gtest/gtest.h>

namespace lcdpic::serial {
namespace {

struct PathCase {
  const char* name;
  const char* comm_name;
  const char* expected;
};

TEST(DevicePathTest, OnlyComPortsFromTenUpGetTheDeviceNamespace) {
  const PathCase cases[] = {
      {"default name", "COM2", "COM2"},
      {"single digit", "COM9", "COM9"},
      {"ten", "COM10", "\\\\.\\COM10"},
      {"lower case", "com12", "\\\\.\\com12"},
      {"mixed case", "cOm255", "\\\\.\\cOm255"},
      {"leading zeros still ten", "COM010", "\\\\.\\COM010"},
      {"rest not a number", "COMX", "COMX"},
      {"no rest", "COM", "COM"},
      {"digits then text", "COM12a", "COM12a"},
      {"sign is not a digit", "COM+12", "COM+12"},
      {"too large for 32 bits", "COM99999999999", "COM99999999999"},
      {"other prefix", "USB1", "USB1"},
      {"linux device path", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"empty", "", ""},
  };
  for (const PathCase& c : cases) {
    // The row name marks which case failed.
    EXPECT_EQ(DevicePath(c.comm_name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace lcdpic::serial
