// lcdpic-board treated badly, as programs: killed outright, its output never
// read, sent pictures larger than its panel.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bmp_builder.h"
#include "board_process.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

Bytes GreyBmp(int width, int height, std::uint8_t level) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  for (int y = 0; y < height; ++y) layout.Rows.emplace_back(static_cast<std::size_t>(width) * 3, level);
  return BuildBmp(layout);
}

// The "event" of every line of the board's log.
std::vector<std::string> LogEvents(const fs::path& log) {
  std::vector<std::string> events;
  std::istringstream in(SlurpFile(log));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) events.push_back(json::parse(line).at("event"));
  }
  return events;
}

class BoardAbuse : public ::testing::Test {
 public:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", FDir.Path().c_str(), 1); }

  TProcessRun Lcdpic(std::vector<std::string> args) {
    args.insert(args.begin(), LCDPIC_CLI);
    return RunProgram(FDir.Path(), args);
  }

  bool Listed(const std::string& port) {
    const TProcessRun run = Lcdpic({"ports"});
    return run.Out.find(port) != std::string::npos;
  }

  TTempDir FDir;
};

// The killed emulator's pty may by now be another emulator's line: the old
// link must not reach it, whether the port is given by its path or by the
// name `lcdpic ports` showed for it.
TEST_F(BoardAbuse, APortWhoseEmulatorWasKilledIsRefusedAndItsEntryRemoved) {
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "by path");
    TBoardProcess killed;
    const std::string port = killed.Start({LCDPIC_BOARD, "--name", "killed"});
    ASSERT_FALSE(port.empty());
    ASSERT_EQ(killed.Stop(SIGKILL), std::optional<int>(-1));
    ASSERT_TRUE(fs::is_symlink(port)) << "SIGKILL leaves the link behind";
    EXPECT_FALSE(Listed(port));

    TBoardProcess next;
    ASSERT_FALSE(next.Start({LCDPIC_BOARD, "--name", "next"}).empty());
    const TProcessRun test = Lcdpic({"test", "--port", byName ? "killed" : port, "--size", "800x480"});
    EXPECT_EQ(test.Status, 3) << test.Out << test.Err;
    EXPECT_NE(test.Err.find("no such port: its emulator has ended"), std::string::npos) << test.Err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(port))) << "the stale link is removed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(port + ".lock"))) << "and its lock";
    EXPECT_EQ(next.Stop(SIGTERM), 0);
  }
}

// A second emulator asked for a name that a running one holds says who
// holds it and what to do, and ends without a port.
TEST_F(BoardAbuse, ANameInUseIsRefusedNamingItsHolder) {
  TBoardProcess first;
  ASSERT_FALSE(first.Start({LCDPIC_BOARD, "--name", "taken"}).empty());
  const TProcessRun second = RunProgram(FDir.Path(), {LCDPIC_BOARD, "--name", "taken"});
  EXPECT_EQ(second.Status, 3);
  EXPECT_EQ(second.Out, "");
  EXPECT_EQ(second.Err, "lcdpic-board: the port name taken is in use by process " + std::to_string(first.Pid()) +
                            "; choose another with --name\n");
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

// One line per picture goes to stdout; a reader that never reads must not
// stall the line.
TEST_F(BoardAbuse, AFullStdoutPipeDoesNotStallTheLine) {
  const fs::path log = FDir.Path() / "board.log";
  TBoardProcess board;
  const std::string port = board.Start({LCDPIC_BOARD, "--name", "full", "--panel", "320x240", "--log", log});
  ASSERT_FALSE(port.empty());

  // Fill the board's stdout pipe to the brim through a second descriptor.
  const std::string stdoutPath = "/proc/" + std::to_string(board.Pid()) + "/fd/1";
  const int pipeEnd = open(stdoutPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipeEnd, 0) << stdoutPath << ": " << std::strerror(errno);
  const std::string filler(4096, 'x');
  while (write(pipeEnd, filler.data(), filler.size()) > 0) {
  }
  EXPECT_EQ(errno, EAGAIN);

  std::vector<std::string> args = {"send", "--port", port, "--size", "320x240", "--pause-ms", "0"};
  for (int i = 0; i < 2; ++i) {
    args.push_back(FDir.Write("grey" + std::to_string(i) + ".bmp", GreyBmp(320, 240, static_cast<std::uint8_t>(40 * i))));
  }
  const TProcessRun send = Lcdpic(args);
  close(pipeEnd);
  EXPECT_EQ(send.Status, 0) << send.Out << send.Err;
  EXPECT_EQ(board.Stop(SIGTERM), 0);
  const auto events = LogEvents(log);
  EXPECT_EQ(std::count(events.begin(), events.end(), "picture"), 2);
}

TEST_F(BoardAbuse, AHeaderLargerThanThePanelIsRefusedNotAcknowledged) {
  const fs::path log = FDir.Path() / "board.log";
  TBoardProcess board;
  const std::string port = board.Start({LCDPIC_BOARD, "--name", "small", "--panel", "320x240", "--log", log});
  ASSERT_FALSE(port.empty());
  const TProcessRun send = Lcdpic({"send", "--port", port, "--size", "640x480", "--no-test",
                                   FDir.Write("big.bmp", GreyBmp(640, 480, 7))});
  EXPECT_EQ(send.Status, 1) << "the header's acknowledgement never comes: " << send.Out << send.Err;
  EXPECT_EQ(board.Stop(SIGTERM), 0);
  const auto events = LogEvents(log);
  EXPECT_EQ(std::count(events.begin(), events.end(), "header_refused"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "picture"), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "reply"), 0) << "nothing acknowledged";
}

// After its hang-up fault the panel stays on show, and the board has no
// line left to stop: a stop signal must still end the program, as it ends
// one whose line is running.
TEST_F(BoardAbuse, ThePanelEndsOnAStopSignalAfterItsHangUp) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TBoardProcess board;
  const std::string port =
      board.Start({LCDPIC_BOARD, "--name", "shown", "--panel", "320x240", "--show", "--hangup-after", "5000"});
  ASSERT_FALSE(port.empty());
  const TProcessRun send = Lcdpic({"send", "--port", port, "--size", "320x240", "--no-test",
                                   FDir.Write("grey.bmp", GreyBmp(320, 240, 90))});
  ASSERT_EQ(send.Status, 3) << "the board hung up: " << send.Out << send.Err;
  ASSERT_EQ(board.Stop(0, std::chrono::milliseconds(200)), std::nullopt)
      << "the panel stays on show after the hang-up: " << board.Output();
  EXPECT_EQ(board.Stop(SIGTERM), 0);
  EXPECT_NE(board.Output().find("hung up after"), std::string::npos) << board.Output();
}

}  // namespace
}  // namespace lcdpic::testing
