// TComm on real pseudo-terminals: the test thread is the window's thread and
// plays the board on the master end.
#include "serial/comm.h"

#include <poll.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "board_line.h"
#include "platform/last_error.h"
#include "platform/serial_baud.h"
#include "platform/wait.h"
#include "serial/comm_threads.h"

namespace lcdpic::serial {
namespace {

using testing::BoardLine;
using testing::BoxRecorder;
using testing::ExpectLineGone;
using testing::kGenerousMs;
using testing::Pattern;
using testing::PumpUntil;

// What the component's events delivered.
struct Raised {
  std::vector<std::vector<std::uint8_t>> blocks;
  int hangups = 0;
  int send_empty = 0;
};

class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.ok());
    comm_.SetCommName(board_.PortPath());
    comm_.SetBaudRate(115200);
    comm_.OnReceiveData = [this](TComm* sender, const std::uint8_t* buffer, std::uint16_t length) {
      EXPECT_EQ(sender, &comm_);
      EXPECT_EQ(buffer[length], 0) << "a received block ends in a spare zero byte";
      raised_.blocks.emplace_back(buffer, buffer + length);
    };
    comm_.OnRequestHangup = [this](TComm*) { ++raised_.hangups; };
    comm_.OnSendDataEmpty = [this](TComm*) { ++raised_.send_empty; };
  }

  void Open() {
    const TOpenStatus opened = comm_.OpenComm();
    ASSERT_TRUE(opened) << platform::Describe(OpenErrorText(opened.Kind), opened.Cause);
  }

  std::size_t ReceivedBytes() const {
    std::size_t total = 0;
    for (const auto& block : raised_.blocks) total += block.size();
    return total;
  }

  termios LineSettings() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(board_.MasterFd(), &tio), 0);
    return tio;
  }

  BoardLine board_;
  TComm comm_;
  Raised raised_;
};

struct OpenFailureCase {
  const char* name;
  std::string path;
  TOpenError kind;
  // The component's words and the system's, as a caller puts them together.
  std::string described;
};

TEST_F(CommTest, OpenFailuresLeaveTheComponentClosed) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("lcdpic-comm-file-" + std::to_string(getpid()));
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const OpenFailureCase cases[] = {
      {"no such device", "/nonexistent/ttyUSB7", TOpenError::CannotOpen,
       "端口打开失败! (open: No such file or directory)"},
      {"regular file", file.string(), TOpenError::NotCharDevice,
       "文件句柄不是通讯句柄! (tcgetattr: Inappropriate ioctl for device)"},
  };
  for (const OpenFailureCase& c : cases) {
    comm_.SetCommName(c.path);
    const TOpenStatus opened = comm_.OpenComm();
    EXPECT_EQ(opened.Kind, c.kind) << c.name;
    EXPECT_EQ(platform::Describe(OpenErrorText(opened.Kind), opened.Cause), c.described) << c.name;
    EXPECT_EQ(comm_.ComHandle(), 0u) << c.name;
    EXPECT_EQ(comm_.ReadThread(), nullptr) << c.name;
    EXPECT_EQ(comm_.WriteThread(), nullptr) << c.name;
  }
  std::filesystem::remove(file);

  comm_.SetCommName(board_.PortPath());
  Open();
  EXPECT_NE(comm_.ComHandle(), 0u) << "a failed open can be followed by a good one";
}

TEST_F(CommTest, SecondOpenIsRefusedAndLeavesThePortRunning) {
  Open();
  const std::uint32_t handle = comm_.ComHandle();
  TReadThread* reader = comm_.ReadThread();
  const TOpenStatus again = comm_.OpenComm();
  EXPECT_EQ(again.Kind, TOpenError::AlreadyOpen);
  EXPECT_STREQ(OpenErrorText(again.Kind), "端口已被打开!");
  EXPECT_FALSE(again.Cause) << "no system call failed";
  EXPECT_EQ(comm_.ComHandle(), handle);
  EXPECT_EQ(comm_.ReadThread(), reader);
  EXPECT_FALSE(reader->Finished());

  board_.Send({'h', 'i'});
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == 2; }));
}

TEST_F(CommTest, ReopenAfterCloseRunsFreshThreads) {
  Open();
  const platform::ThreadId old_writer = comm_.WriteThread()->Id();
  comm_.CloseComm();
  EXPECT_EQ(comm_.ComHandle(), 0u);
  EXPECT_EQ(comm_.ReadThread(), nullptr);
  EXPECT_EQ(comm_.WriteThread(), nullptr);
  comm_.CloseComm();  // closing a closed component does nothing

  Open();
  EXPECT_NE(comm_.WriteThread()->Id(), old_writer);
  const std::vector<std::uint8_t> out = Pattern(40);
  ASSERT_TRUE(comm_.WriteBlock(out.data(), static_cast<std::uint16_t>(out.size())));
  EXPECT_EQ(board_.Receive(out.size()), out);
  board_.Send({1, 2, 3});
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == 3; }));
}

TEST_F(CommTest, RateAndFlowControlReachTheLine) {
  comm_.SetOutx_XonXoffFlow(true);
  comm_.SetInx_XonXoffFlow(true);
  for (const std::uint32_t rate : {128000u, 921600u}) {
    comm_.SetBaudRate(rate);
    Open();
    std::uint32_t on_line = 0;
    ASSERT_TRUE(platform::ReadBaudRate(board_.MasterFd(), &on_line));
    EXPECT_EQ(on_line, rate);
    const termios tio = LineSettings();
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    comm_.CloseComm();
  }
}

TEST_F(CommTest, SettersReconfigureAnOpenPortButParityWaits) {
  Open();
  comm_.SetOutx_XonXoffFlow(true);
  EXPECT_NE(LineSettings().c_iflag & IXON, 0u) << "applied at once";
  comm_.SetBaudRate(256000);
  std::uint32_t on_line = 0;
  ASSERT_TRUE(platform::ReadBaudRate(board_.MasterFd(), &on_line));
  EXPECT_EQ(on_line, 256000u);

  // Parity is only stored; the line learns it with the next re-application.
  comm_.SetParity(TParity::Odd);
  EXPECT_EQ(LineSettings().c_cflag & PARODD, 0u);
  comm_.SetXonChar(0x01);
  EXPECT_NE(LineSettings().c_cflag & PARODD, 0u);
  EXPECT_EQ(LineSettings().c_cc[VSTART], 0x01);
}

TEST_F(CommTest, BurstFromTheBoardArrivesAsOneBlock) {
  comm_.SetReadIntervalTimeout(20);
  Open();
  const std::vector<std::uint8_t> burst = Pattern(300);
  board_.Send(burst);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == burst.size(); }));
  ASSERT_EQ(raised_.blocks.size(), 1u);
  EXPECT_EQ(raised_.blocks[0], burst);
}

TEST_F(CommTest, LongBurstArrivesInBlocksOfAtMost1024) {
  comm_.SetReadIntervalTimeout(20);
  Open();
  const std::vector<std::uint8_t> burst = Pattern(3000);
  board_.Send(burst);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == burst.size(); }));
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> joined;
  for (const auto& block : raised_.blocks) {
    sizes.push_back(block.size());
    joined.insert(joined.end(), block.begin(), block.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1024, 952}));
  EXPECT_EQ(joined, burst);
}

TEST_F(CommTest, EmptyReadEndsTheReaderWithoutABlockOrNotice) {
  comm_.SetReadTotalTimeoutConstant(30);
  Open();
  ASSERT_TRUE(comm_.ReadThread()->WaitFor(kGenerousMs));
  platform::ProcessMessages();
  EXPECT_TRUE(raised_.blocks.empty());
  EXPECT_EQ(raised_.hangups, 0);
  EXPECT_NE(comm_.ComHandle(), 0u) << "the port stays open until CloseComm";
}

TEST_F(CommTest, WriteBlockRefusesEmptyBlocksAndAClosedPortQuietly) {
  BoxRecorder boxes;
  const std::uint8_t byte = 'x';
  EXPECT_EQ(comm_.WriteBlock(&byte, 1).Kind, TWriteRefusal::NoWriter) << "closed";
  EXPECT_TRUE(comm_.SendEmpty());
  Open();
  EXPECT_EQ(comm_.WriteBlock(&byte, 0).Kind, TWriteRefusal::NothingToWrite);
  EXPECT_TRUE(comm_.SendEmpty());
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(CommTest, BlocksAreWrittenInOrder) {
  Open();
  const std::vector<std::uint8_t> first = Pattern(512);
  const std::vector<std::uint8_t> second = Pattern(100, 7);
  ASSERT_TRUE(comm_.WriteBlock(first.data(), 512));
  ASSERT_TRUE(comm_.WriteBlock(second.data(), 100));
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(board_.Receive(expected.size()), expected);
  ASSERT_TRUE(PumpUntil([&] { return comm_.SendEmpty(); }));
}

TEST_F(CommTest, WriterAnnouncesIdleOnceAtStartAndAfterEachRequest) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return raised_.send_empty >= 1; }));
  EXPECT_EQ(raised_.send_empty, 1);

  // A stop request announces at once and again at the next idle pass.
  comm_.AbortWrite();
  ASSERT_TRUE(PumpUntil([&] { return raised_.send_empty >= 3; }));
  EXPECT_TRUE(comm_.SendEmpty());

  const std::vector<std::uint8_t> out = Pattern(64);
  ASSERT_TRUE(comm_.WriteBlock(out.data(), 64));
  EXPECT_EQ(board_.Receive(64), out);
  ASSERT_TRUE(PumpUntil([&] { return raised_.send_empty >= 4; }));
  EXPECT_EQ(raised_.send_empty, 4);
}

TEST_F(CommTest, OtherEndGoneEndsBothThreadsButThePortStaysOpen) {
  BoxRecorder boxes;
  Open();
  EXPECT_FALSE(comm_.LineHungUp());
  board_.Hangup();
  EXPECT_TRUE(comm_.LineHungUp()) << "the line tells before the hang-up notice is handled";
  EXPECT_FALSE(comm_.LineLost());
  ASSERT_TRUE(PumpUntil([&] { return raised_.hangups >= 1; }));
  EXPECT_TRUE(comm_.ReadThread()->WaitFor(kGenerousMs));
  EXPECT_TRUE(comm_.WriteThread()->WaitFor(kGenerousMs));
  EXPECT_NE(comm_.ComHandle(), 0u);
  // The idle writer leaves the telling to the reader, whose read failed.
  ExpectLineGone(comm_.LineError(), {"read"});

  // Requests now fail at the post, and nobody waits for them. The hang-up
  // notice has told the owner; the refusal carries the post's reason, in
  // words, for the caller.
  const std::uint8_t byte = 'x';
  const TWriteStatus refused = comm_.WriteBlock(&byte, 1);
  EXPECT_EQ(refused.Kind, TWriteRefusal::NotTaken);
  EXPECT_EQ(refused.Cause.call, "PostThreadMessage");
  EXPECT_EQ(refused.Cause.text, "the thread has ended");
  EXPECT_TRUE(comm_.SendEmpty());
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();

  comm_.CloseComm();
  EXPECT_EQ(comm_.ComHandle(), 0u);
  EXPECT_EQ(comm_.ReadThread(), nullptr);
  EXPECT_EQ(comm_.LineError().call, "read") << "the reason outlives the closed port";
  BoardLine fresh;
  ASSERT_TRUE(fresh.ok());
  comm_.SetCommName(fresh.PortPath());
  Open();
  EXPECT_FALSE(comm_.LineError()) << "a fresh open has lost nothing yet";
}

// The flag means "nothing left": it stays clear while blocks wait behind
// the one being written, and is set only once all are written.
TEST_F(CommTest, TheEmptyFlagStaysClearWhileABlockIsLeft) {
  Open();
  // More than the line holds: the board reads nothing at first, so the
  // writer blocks with blocks still queued behind it.
  std::vector<std::uint8_t> expected;
  for (std::uint8_t block = 0; block < 8; ++block) {
    const std::vector<std::uint8_t> bytes = Pattern(65535, block);
    ASSERT_TRUE(comm_.WriteBlock(bytes.data(), 65535));
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // The board takes just the first block.
  std::vector<std::uint8_t> stream(65535);
  std::size_t taken = 0;
  while (taken < stream.size()) {
    pollfd fd{board_.MasterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, static_cast<int>(kGenerousMs)), 1);
    const ssize_t n = read(board_.MasterFd(), stream.data() + taken, stream.size() - taken);
    ASSERT_GT(n, 0);
    taken += static_cast<std::size_t>(n);
  }
  EXPECT_FALSE(PumpUntil([&] { return comm_.SendEmpty(); }, 300))
      << "blocks are still being written";
  const auto rest = board_.Receive(expected.size() - stream.size());
  stream.insert(stream.end(), rest.begin(), rest.end());
  EXPECT_EQ(stream, expected);
  EXPECT_TRUE(PumpUntil([&] { return comm_.SendEmpty(); }));
}

TEST_F(CommTest, CloseWakesAWriterBlockedOnAFullLine) {
  Open();
  // The board reads nothing, so the line fills and the writer blocks.
  const std::vector<std::uint8_t> big = Pattern(65535);
  ASSERT_TRUE(comm_.WriteBlock(big.data(), 65535));
  ASSERT_TRUE(comm_.WriteBlock(big.data(), 65535));
  EXPECT_FALSE(comm_.SendEmpty());
  comm_.CloseComm();
  EXPECT_EQ(comm_.ComHandle(), 0u);
  EXPECT_EQ(comm_.WriteThread(), nullptr);
  EXPECT_TRUE(comm_.SendEmpty());
}

// A byte the writer handed to the line counts as sent: closing the port
// lets what waits in the line leave, so the board still reads it all after
// the close; only after a stop is it thrown away.
TEST_F(CommTest, CloseLetsTheOutputLeaveUnlessAStopCameFirst) {
  // More than the board's end takes in before it reads, less than the line
  // holds in all: the writer is done, the bytes wait in the line.
  const std::vector<std::uint8_t> out = Pattern(8192);
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "after a stop" : "a plain close");
    Open();
    ASSERT_TRUE(comm_.WriteBlock(out.data(), static_cast<std::uint16_t>(out.size())));
    ASSERT_TRUE(PumpUntil([&] { return comm_.SendEmpty(); }));
    if (stopped) comm_.AbortWrite();
    comm_.CloseComm();
    const std::vector<std::uint8_t> got = board_.Receive(out.size(), stopped ? 1000 : kGenerousMs);
    if (stopped) {
      EXPECT_LT(got.size(), out.size());
    } else {
      EXPECT_EQ(got, out);
    }
  }
}

TEST_F(CommTest, NoticesQueuedAtCloseAreStillDelivered) {
  Open();
  // After its first idle notice the writer stays quiet, so the next notice
  // can only be the reader's.
  ASSERT_TRUE(PumpUntil([&] { return raised_.send_empty == 1; }));
  board_.Send({'l', 'a', 's', 't'});
  const platform::Waitable notices[] = {platform::Waitable{comm_.NotifyWnd().Fd(), POLLIN}};
  ASSERT_EQ(platform::WaitForMultipleObjects(notices, kGenerousMs), 0);
  comm_.CloseComm();
  EXPECT_TRUE(raised_.blocks.empty());
  comm_.NotifyWnd().Dispatch();
  ASSERT_EQ(raised_.blocks.size(), 1u);
  EXPECT_EQ(raised_.blocks[0], (std::vector<std::uint8_t>{'l', 'a', 's', 't'}));
}

TEST_F(CommTest, DestroyingAnOpenComponentStopsItsThreads) {
  auto comm = std::make_unique<TComm>();
  comm->SetCommName(board_.PortPath());
  ASSERT_TRUE(comm->OpenComm());
  comm.reset();
  // The port is free again: nobody holds it.
  Open();
}

}  // namespace
}  // namespace lcdpic::serial
