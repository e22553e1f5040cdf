// What the command line says about ports, as a person reads it: why a port
// does not open, a port lost under a link test, a virtual
// port named as `lcdpic ports` lists it; with the exit statuses.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_board_fixture.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PortMessages : public TCliBoardTest {
 public:
  void SetUp() override {
    TCliBoardTest::SetUp();
    FBoardName = "named-board";
    fs::create_directories(FDir.Path() / "a-folder");
    FDir.Write("plain-file", {'x'});
  }

  std::string In(const char* name) const { return (FDir.Path() / name).string(); }
};

struct TMessageCase {
  const char* Name;
  std::vector<std::string> Args;  // "{dir}" stands for the test's folder
  int Status;
  std::string Err;  // exactly, "{dir}" replaced
};

void PrintTo(const TMessageCase& c, std::ostream* out) { *out << c.Name; }

std::string Filled(std::string text, const std::string& dir) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, dir);
  }
  return text;
}

class PortMessageTable : public PortMessages, public ::testing::WithParamInterface<TMessageCase> {};

TEST_P(PortMessageTable, SaysWhyInEnglishWithItsStatus) {
  const TMessageCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& arg : c.Args) args.push_back(Filled(arg, FDir.Path().string()));
  const TProcessRun run = Lcdpic(args);
  EXPECT_EQ(run.Status, c.Status) << run.Err;
  EXPECT_EQ(run.Err, Filled(c.Err, FDir.Path().string()));
  EXPECT_TRUE(run.Out.empty()) << run.Out;
}

const TMessageCase kMessageCases[] = {
    {"UnknownCommand", {"paint"}, 2, "lcdpic: unknown command 'paint' (commands: info, convert, ports, test, send, list)\n"},
    {"MissingPort",
     {"test", "--port", "{dir}/ttyUSB9", "--size", "320x240"},
     3,
     "lcdpic: cannot open {dir}/ttyUSB9: No such file or directory (open); no such port; is the adapter "
     "plugged in and the name right? (lcdpic ports lists them)\n"},
    {"UnknownName",
     {"test", "--port", "no-such-board", "--size", "320x240"},
     3,
     "lcdpic: cannot open no-such-board: No such file or directory (open); no such port; is the adapter "
     "plugged in and the name right? (lcdpic ports lists them)\n"},
    {"RegularFile",
     {"test", "--port", "{dir}/plain-file", "--size", "320x240"},
     3,
     "lcdpic: cannot open {dir}/plain-file: Inappropriate ioctl for device (tcgetattr); not a serial port\n"},
    {"Directory",
     {"test", "--port", "{dir}/a-folder", "--size", "320x240"},
     3,
     "lcdpic: cannot open {dir}/a-folder: Is a directory (open); not a serial port\n"},
    {"NullDevice",
     {"test", "--port", "/dev/null", "--size", "320x240"},
     3,
     "lcdpic: cannot open /dev/null: Inappropriate ioctl for device (tcgetattr); not a serial port\n"},
};

INSTANTIATE_TEST_SUITE_P(Cli, PortMessageTable, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The board is found by the name `lcdpic ports` gives it, and the window's
// size text "320 X 240" is taken as well as "320x240".
TEST_F(PortMessages, AVirtualPortByNameAndTheWindowsSizeText) {
  const std::string port = StartBoard();
  const TProcessRun listed = Lcdpic({"ports"});
  EXPECT_NE(listed.Out.find(port + "\tnamed-board\tvirtual\n"), std::string::npos) << listed.Out;

  const TProcessRun run = Lcdpic({"test", "--port", "named-board", "--size", "320 X 240"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "link test passed\n");
  EXPECT_TRUE(run.Err.empty()) << run.Err;
}

// Another open holds the port, by our lock or by the terminal's exclusive
// flag (which root, as the tests run, could pass): the port is refused and
// the holder named.
TEST_F(PortMessages, ABusyPortNamesWhoHoldsIt) {
  const std::string port = StartBoard();
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive flag" : "lock");
    const int held = open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    if (exclusive) {
      ASSERT_EQ(ioctl(held, TIOCEXCL), 0);
    } else {
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    const TProcessRun run = Lcdpic({"test", "--port", port, "--size", "320x240"});
    int flag = 0;
    ASSERT_EQ(ioctl(held, TIOCGEXCL, &flag), 0);
    close(held);
    EXPECT_EQ(run.Status, 3);
    const std::string holder = "held by process " + std::to_string(getpid()) + " (";
    EXPECT_EQ(run.Err.rfind("lcdpic: cannot open " + port + ": ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(holder), std::string::npos) << run.Err;
    EXPECT_EQ(flag != 0, exclusive) << "the holder's flag is the holder's";
  }
}

// The emulator killed while the link test waits on its answer: the port is
// reported lost, not a silent board, and the program ends with status 3. Killed once its log
// shows the link test's frame: the tool is then past its open and sending or
// waiting for the echo, whatever the machine's load.
TEST_F(PortMessages, AnEmulatorKilledDuringTheTestIsAPortLost) {
  const fs::path log = FDir.Path() / "board.log";
  const std::string port = StartBoard({"--silent", "--log", log.string()});
  const fs::path err = FDir.Path() / "lost.err";
  std::vector<std::string> args = {LCDPIC_CLI, "test", "--port", port, "--size", "320x240"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  auto argv = Argv(args);
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  const auto deadline = std::chrono::steady_clock::now() + 20s;
  const auto framed = [&] { return SlurpFile(log).find("link_test") != std::string::npos; };
  while (!framed() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(framed()) << "the board never saw the link test";
  EXPECT_TRUE(FBoard.Stop(SIGKILL).has_value());
  const auto status = WaitExit(pid, 20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 3);
  // The reader is what finds the line gone, and the system's reason for
  // it follows.
  const std::string said = SlurpFile(err);
  const std::string lost = "lcdpic: " + port + ": the port was lost (read: ";
  EXPECT_EQ(said.rfind(lost, 0), 0u) << said;
  EXPECT_GT(said.size(), lost.size() + 2) << said;
  EXPECT_EQ(said.substr(said.size() - 2), ")\n") << said;
}

}  // namespace
}  // namespace lcdpic::testing
