// Why a port does not open, and a port whose line goes away, over real
// pseudo-terminals, files and folders: the device keeps the system's reason
// and the facts behind it, and closes a lost port itself.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board_line.h"
#include "platform/process_messages.h"
#include "serial/comm_device.h"
#include "serial/open_report.h"

namespace lcdpic::serial {
namespace {

namespace fs = std::filesystem;
using testing::BoardLine;
using testing::PumpUntil;

// Each test gets a fresh pseudo-terminal board, its own scratch folder and a device with no port
// open, set to 115200 before any open so the rate checks below have a known request.
class OpenReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FBoard.ok());
    // The process id in the name keeps two test processes running at once from sharing, and
    // removing, each other's folder.
    FFolder = fs::temp_directory_path() / ("lcdpic-open-report-" + std::to_string(getpid()));
    // The folder and the plain file are the directory and regular-file cases of
    // EachFailureKeepsTheSystemsReason; neither is a terminal.
    fs::create_directories(FFolder / "a-folder");
    std::ofstream(FFolder / "plain-file") << "not a port\n";
    FDevice.SetBaudRate(115200);
  }
  // remove_all takes the folder's contents with it, so nothing from one test reaches the next.
  void TearDown() override { fs::remove_all(FFolder); }

  BoardLine FBoard;
  fs::path FFolder;
  TCommDevice FDevice{"", false};
};

// One expected failed open: the error kind, the problem category, the errno and the name of the
// system call that produced it.
struct TFailureCase {
  const char* Name;
  std::string Path;
  TOpenError Kind;
  TOpenProblem Problem;
  int Errno;
  const char* Call;
};

TEST_F(OpenReportTest, EachFailureKeepsTheSystemsReason) {
  // The failing call differs by case: a missing path and a directory fail at open itself (ENOENT,
  // EISDIR), while a regular file and /dev/null open but fail tcgetattr with ENOTTY, which is what
  // sets CannotOpen apart from NotCharDevice.
  const TFailureCase cases[] = {
      {"missing path", (FFolder / "ttyUSB9").string(), TOpenError::CannotOpen, TOpenProblem::kMissing, ENOENT, "open"},
      {"regular file", (FFolder / "plain-file").string(), TOpenError::NotCharDevice, TOpenProblem::kNotTerminal,
       ENOTTY, "tcgetattr"},
      {"directory", (FFolder / "a-folder").string(), TOpenError::CannotOpen, TOpenProblem::kNotTerminal, EISDIR, "open"},
      {"null device", "/dev/null", TOpenError::NotCharDevice, TOpenProblem::kNotTerminal, ENOTTY, "tcgetattr"},
  };
  // One device is reused for every case, so each iteration also shows that the previous failure's
  // report was replaced, not kept.
  for (const TFailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(FDevice.OpenPort(c.Path));
    EXPECT_EQ(FDevice.PortState(), TPortState::OpenFailed);
    const TOpenReport& report = FDevice.LastOpen();
    EXPECT_EQ(report.Status.Kind, c.Kind);
    EXPECT_EQ(report.Problem, c.Problem);
    EXPECT_EQ(report.Path, c.Path);
    // Streaming the recorded text shows which message the device actually kept when the errno does
    // not match.
    EXPECT_EQ(report.Status.Cause.number, c.Errno) << report.Status.Cause.text;
    EXPECT_EQ(report.Status.Cause.call, c.Call);
    // The text must equal strerror of the expected errno: the report carries the system's own
    // message for the call that failed.
    EXPECT_EQ(report.Status.Cause.text, std::strerror(c.Errno));
  }
  EXPECT_TRUE(FDevice.OpenPort(FBoard.PortPath())) << "a failed open leaves the device usable";
  EXPECT_EQ(FDevice.LastOpen().Problem, TOpenProblem::kNone);
}

// Both devices live in this process, so the second open is refused as busy and the holder listed
// first must be this process itself.
TEST_F(OpenReportTest, APortHeldByAnotherOpenNamesTheHolder) {
  TCommDevice holder("", false);
  holder.SetBaudRate(115200);
  ASSERT_TRUE(holder.OpenPort(FBoard.PortPath()));

  EXPECT_FALSE(FDevice.OpenPort(FBoard.PortPath()));
  const TOpenReport& report = FDevice.LastOpen();
  EXPECT_EQ(report.Problem, TOpenProblem::kBusy) << report.Status.Cause.call << ": " << report.Status.Cause.text;
  ASSERT_FALSE(report.Holders.empty()) << "this process holds the port and /proc says so";
  EXPECT_EQ(report.Holders[0].pid, getpid());
  EXPECT_FALSE(report.Holders[0].name.empty());

  // Once the holder closes, the same device that got the busy report opens the port, so a busy
  // report does not stick to it.
  holder.ClosePort();
  EXPECT_TRUE(FDevice.OpenPort(FBoard.PortPath())) << "free again once the holder closed it";
}

// The group that may use the device, as a serial adapter's "dialout" would.
gid_t DeviceGroup() {
  // Without a dialout group the port goes to group 0, so the test still runs and compares against
  // that group's name.
  if (const group* dialout = getgrnam("dialout"); dialout != nullptr) return dialout->gr_gid;
  return 0;
}

// Opens the port as the unprivileged user "nobody" in a child process and
// writes "problem|errno|group" to `out`.
void OpenAsNobody(const std::string& path, int out) {
  // Supplementary groups are dropped first and the group is set before the user, because after
  // setuid the process may no longer change its group; exit code 2 tells the parent the switch
  // failed.
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
  TCommDevice device("", false);
  device.SetBaudRate(115200);
  const bool opened = device.OpenPort(path);
  const TOpenReport& report = device.LastOpen();
  // Opened flag, problem as an integer, errno and group name are joined with "|" so the parent
  // checks the whole result in one comparison, e.g. "0|<kNoPermission>|13|dialout".
  const std::string line = std::to_string(opened) + "|" + std::to_string(static_cast<int>(report.Problem)) +
                           "|" + std::to_string(report.Status.Cause.number) + "|" + report.Group;
  (void)!write(out, line.data(), line.size());
  // _exit leaves the forked copy of the test runner without running atexit handlers or static
  // destructors, so the child neither tears down nor reports test results.
  _exit(0);
}

TEST_F(OpenReportTest, PermissionDeniedNamesTheGroupThatOwnsTheDevice) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "SKIPPED LOUDLY: the test must run as root to switch to user nobody and "
                    "give the device to a group; permission denied is not tested here";
  }
  const gid_t gid = DeviceGroup();
  // Owner root, the chosen group and mode 0660 leave nobody, who is in no group after setgroups,
  // with no access, so the open must fail with EACCES.
  ASSERT_EQ(chown(FBoard.PortPath().c_str(), 0, gid), 0);
  ASSERT_EQ(chmod(FBoard.PortPath().c_str(), 0660), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each side closes the pipe end it does not use; if the parent kept its write end, the read
    // loop below would never see end of file.
    close(fds[0]);
    OpenAsNobody(FBoard.PortPath(), fds[1]);
  }
  close(fds[1]);
  std::string line;
  char buffer[256];
  // Reads until end of file, since one write may arrive in several pieces.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not become nobody";
  // Expected: not opened ("0"), kNoPermission, EACCES, and the name of the group that owns the
  // device.
  const std::string expected = "0|" + std::to_string(static_cast<int>(TOpenProblem::kNoPermission)) + "|" +
                               std::to_string(EACCES) + "|" + getgrgid(gid)->gr_name;
  EXPECT_EQ(line, expected);
}

TEST_F(OpenReportTest, TheRateInUseIsReportedWhenTheDeviceKeepsAnother) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  EXPECT_EQ(FDevice.LastOpen().RequestedRate, 115200u);
  EXPECT_EQ(FDevice.LastOpen().RateInUse, 115200u);
  FDevice.ClosePort();

  // A rate of 0 would hang the line up; the device keeps the one it had.
  FDevice.SetBaudRate(0);
  // A requested rate of 0 is kept in the report as asked, while the rate in use is the non-zero
  // one the line already had.
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  EXPECT_EQ(FDevice.LastOpen().RequestedRate, 0u);
  EXPECT_NE(FDevice.LastOpen().RateInUse, 0u);
}

TEST_F(OpenReportTest, ALostLineClosesThePortAndSaysSoWithoutABox) {
  int lost = 0;
  // The callback counts calls so the test can tell that a lost line is reported exactly once.
  FDevice.OnPortLost = [&] { ++lost; };
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  EXPECT_FALSE(FDevice.PortLost());

  FBoard.Hangup();
  // PumpUntil runs the event loop until the hang-up has been handled and the callback has fired.
  ASSERT_TRUE(PumpUntil([&] { return lost > 0; }));
  EXPECT_TRUE(FDevice.PortLost());
  EXPECT_EQ(FDevice.PortState(), TPortState::Closed);
  // A zero handle and no read thread show the port was really closed, not only marked lost.
  EXPECT_EQ(FDevice.GetComm()->ComHandle(), 0u);
  EXPECT_EQ(FDevice.GetComm()->ReadThread(), nullptr);

  // Both threads posted their hang-up; the second finds the port closed.
  platform::ProcessMessages();
  // Still 1 after the remaining messages are processed: the second hang-up finds the port already
  // closed and does not call OnPortLost again.
  EXPECT_EQ(lost, 1);
  const std::uint8_t byte = 'x';
  // A write after the loss fails instead of reaching a closed descriptor.
  EXPECT_FALSE(FDevice.GetComm()->WriteBlock(&byte, 1));
}

TEST_F(OpenReportTest, AnOpenAfterALostLineStartsAfresh) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  FBoard.Hangup();
  ASSERT_TRUE(PumpUntil([&] { return FDevice.PortLost(); }));

  // A new line is needed because the old one was hung up.
  BoardLine fresh;
  ASSERT_TRUE(fresh.ok());
  ASSERT_TRUE(FDevice.OpenPort(fresh.PortPath()));
  // Opening a new port clears the lost flag left by the previous one.
  EXPECT_FALSE(FDevice.PortLost());
  fresh.Send({'o', 'k'});
  std::vector<std::uint8_t> got;
  // The handler is set after Send but before any pumping; the test counts on the reply reaching it
  // through the event loop run by PumpUntil.
  FDevice.OnReply = [&](TComm*, const std::uint8_t* buffer, std::uint16_t length) {
    got.insert(got.end(), buffer, buffer + length);
  };
  ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(FDevice.PortState(), TPortState::Open) << "the new port stays open";
}

}  // namespace
}  // namespace lcdpic::serial
