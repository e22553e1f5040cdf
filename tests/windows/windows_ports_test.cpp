// The Windows side of ports: the system's port list, and what opening a
// port that is not there (or is no port) reports, in the system's words.
// The port mapped to a board by the test run, when there is one, is named
// by LCDPIC_TEST_PORT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "serial/comm.h"
#include "serial/comm_device.h"
#include "serial/port_list.h"
#include "temp_dir.h"

namespace lcdpic::serial {
namespace {

unsigned long ComNumberOf(const std::string& name) {
  return name.rfind("COM", 0) == 0 ? std::stoul(name.substr(3)) : 0;
}

TEST(WindowsPortListTest, PortsComeInNumberOrderAndTheMappedOneIsAmongThem) {
  const std::vector<PortEntry> ports = LoadPorts();
  for (std::size_t i = 1; i < ports.size(); ++i) {
    EXPECT_LT(ComNumberOf(ports[i - 1].path), ComNumberOf(ports[i].path))
        << ports[i - 1].path << " before " << ports[i].path;
  }
  for (const PortEntry& port : ports) EXPECT_FALSE(port.is_virtual) << port.path;
  const char* mapped = std::getenv("LCDPIC_TEST_PORT");
  if (mapped == nullptr) GTEST_SKIP() << "no COM port mapped to a board for this run";
  const std::vector<std::string> names = LoadPortNames();
  EXPECT_NE(std::find(names.begin(), names.end(), mapped), names.end()) << mapped;
}

TEST(WindowsPortListTest, ATypedNameIsTheSystemsName) {
  EXPECT_EQ(ResolvePortName("com7"), "COM7");
  EXPECT_EQ(ResolvePortName("COM12"), "COM12");
  EXPECT_EQ(ResolvePortName("\\\\.\\COM3"), "\\\\.\\COM3");
}

struct OpenCase {
  const char* name;
  TOpenProblem problem;
  TOpenError kind;
};

// A port number above 9 goes through the device namespace, and one the
// system does not know is missing; a file on the disk opens but is no port.
TEST(WindowsOpenTest, APortThatIsNotThereOrIsNoPortSaysWhyInTheSystemsWords) {
  testing::TTempDir dir;
  const std::string file = dir.Write("not-a-port.bin", {1, 2, 3});
  const OpenCase cases[] = {
      {"COM250", TOpenProblem::kMissing, TOpenError::CannotOpen},
      {file.c_str(), TOpenProblem::kNotTerminal, TOpenError::NotCharDevice},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCommDevice device("", false);
    device.SetBaudRate(115200);
    EXPECT_FALSE(device.OpenPort(c.name));
    const TOpenReport& report = device.LastOpen();
    EXPECT_EQ(report.Status.Kind, c.kind);
    EXPECT_EQ(report.Problem, c.problem);
    EXPECT_NE(report.Status.Cause.number, 0);
    EXPECT_FALSE(report.Status.Cause.text.empty());
    EXPECT_EQ(device.GetComm()->ComHandle(), 0u);
  }
}

}  // namespace
}  // namespace lcdpic::serial
