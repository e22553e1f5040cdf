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
    ASSERT_TRUE(FBoard.ok());
    FComm.SetCommName(FBoard.PortPath());
    FComm.SetBaudRate(115200);
    FComm.OnReceiveData = [this](TComm* sender, const std::uint8_t* buffer, std::uint16_t length) {
      EXPECT_EQ(sender, &FComm);
      EXPECT_EQ(buffer[length], 0) << "a received block ends in a spare zero byte";
      FRaised.blocks.emplace_back(buffer, buffer + length);
    };
    FComm.OnRequestHangup = [this](TComm*) { ++FRaised.hangups; };
    FComm.OnSendDataEmpty = [this](TComm*) { ++FRaised.send_empty; };
  }

  void Open() {
    const TOpenStatus opened = FComm.OpenComm();
    ASSERT_TRUE(opened) << platform::Describe(OpenErrorText(opened.Kind), opened.Cause);
  }

  std::size_t ReceivedBytes() const {
    std::size_t total = 0;
    for (const auto& block : FRaised.blocks) total += block.size();
    return total;
  }

  termios LineSettings() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(FBoard.MasterFd(), &tio), 0);
    return tio;
  }

  BoardLine FBoard;
  TComm FComm;
  Raised FRaised;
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
    FComm.SetCommName(c.path);
    const TOpenStatus opened = FComm.OpenComm();
    EXPECT_EQ(opened.Kind, c.kind) << c.name;
    EXPECT_EQ(platform::Describe(OpenErrorText(opened.Kind), opened.Cause), c.described) << c.name;
    EXPECT_EQ(FComm.ComHandle(), 0u) << c.name;
    EXPECT_EQ(FComm.ReadThread(), nullptr) << c.name;
    EXPECT_EQ(FComm.WriteThread(), nullptr) << c.name;
  }
  std::filesystem::remove(file);

  FComm.SetCommName(FBoard.PortPath());
  Open();
  EXPECT_NE(FComm.ComHandle(), 0u) << "a failed open can be followed by a good one";
}

TEST_F(CommTest, SecondOpenIsRefusedAndLeavesThePortRunning) {
  Open();
  const std::uint32_t handle = FComm.ComHandle();
  TReadThread* reader = FComm.ReadThread();
  const TOpenStatus again = FComm.OpenComm();
  EXPECT_EQ(again.Kind, TOpenError::AlreadyOpen);
  EXPECT_STREQ(OpenErrorText(again.Kind), "端口已被打开!");
  EXPECT_FALSE(again.Cause) << "no system call failed";
  EXPECT_EQ(FComm.ComHandle(), handle);
  EXPECT_EQ(FComm.ReadThread(), reader);
  EXPECT_FALSE(reader->Finished());

  FBoard.Send({'h', 'i'});
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == 2; }));
}

TEST_F(CommTest, ReopenAfterCloseRunsFreshThreads) {
  Open();
  const platform::ThreadId old_writer = FComm.WriteThread()->Id();
  FComm.CloseComm();
  EXPECT_EQ(FComm.ComHandle(), 0u);
  EXPECT_EQ(FComm.ReadThread(), nullptr);
  EXPECT_EQ(FComm.WriteThread(), nullptr);
  FComm.CloseComm();  // closing a closed component does nothing

  Open();
  EXPECT_NE(FComm.WriteThread()->Id(), old_writer);
  const std::vector<std::uint8_t> out = Pattern(40);
  ASSERT_TRUE(FComm.WriteBlock(out.data(), static_cast<std::uint16_t>(out.size())));
  EXPECT_EQ(FBoard.Receive(out.size()), out);
  FBoard.Send({1, 2, 3});
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == 3; }));
}

TEST_F(CommTest, RateAndFlowControlReachTheLine) {
  FComm.SetOutx_XonXoffFlow(true);
  FComm.SetInx_XonXoffFlow(true);
  for (const std::uint32_t rate : {128000u, 921600u}) {
    FComm.SetBaudRate(rate);
    Open();
    std::uint32_t on_line = 0;
    ASSERT_TRUE(platform::ReadBaudRate(FBoard.MasterFd(), &on_line));
    EXPECT_EQ(on_line, rate);
    const termios tio = LineSettings();
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    FComm.CloseComm();
  }
}

TEST_F(CommTest, SettersReconfigureAnOpenPortButParityWaits) {
  Open();
  FComm.SetOutx_XonXoffFlow(true);
  EXPECT_NE(LineSettings().c_iflag & IXON, 0u) << "applied at once";
  FComm.SetBaudRate(256000);
  std::uint32_t on_line = 0;
  ASSERT_TRUE(platform::ReadBaudRate(FBoard.MasterFd(), &on_line));
  EXPECT_EQ(on_line, 256000u);

  // Parity is only stored; the line learns it with the next re-application.
  FComm.SetParity(TParity::Odd);
  EXPECT_EQ(LineSettings().c_cflag & PARODD, 0u);
  FComm.SetXonChar(0x01);
  EXPECT_NE(LineSettings().c_cflag & PARODD, 0u);
  EXPECT_EQ(LineSettings().c_cc[VSTART], 0x01);
}

TEST_F(CommTest, BurstFromTheBoardArrivesAsOneBlock) {
  FComm.SetReadIntervalTimeout(20);
  Open();
  const std::vector<std::uint8_t> burst = Pattern(300);
  FBoard.Send(burst);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == burst.size(); }));
  ASSERT_EQ(FRaised.blocks.size(), 1u);
  EXPECT_EQ(FRaised.blocks[0], burst);
}

TEST_F(CommTest, LongBurstArrivesInBlocksOfAtMost1024) {
  FComm.SetReadIntervalTimeout(20);
  Open();
  const std::vector<std::uint8_t> burst = Pattern(3000);
  FBoard.Send(burst);
  ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes() == burst.size(); }));
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> joined;
  for (const auto& block : FRaised.blocks) {
    sizes.push_back(block.size());
    joined.insert(joined.end(), block.begin(), block.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1024, 1024, 952}));
  EXPECT_EQ(joined, burst);
}

TEST_F(CommTest, EmptyReadEndsTheReaderWithoutABlockOrNotice) {
  FComm.SetReadTotalTimeoutConstant(30);
  Open();
  ASSERT_TRUE(FComm.ReadThread()->WaitFor(kGenerousMs));
  platform::ProcessMessages();
  EXPECT_TRUE(FRaised.blocks.empty());
  EXPECT_EQ(FRaised.hangups, 0);
  EXPECT_NE(FComm.ComHandle(), 0u) << "the port stays open until CloseComm";
}

TEST_F(CommTest, WriteBlockRefusesEmptyBlocksAndAClosedPortSayingWhy) {
  const std::uint8_t byte = 'x';
  EXPECT_EQ(FComm.WriteBlock(&byte, 1).Kind, TWriteRefusal::NoWriter) << "closed";
  EXPECT_TRUE(FComm.SendEmpty());
  Open();
  EXPECT_EQ(FComm.WriteBlock(&byte, 0).Kind, TWriteRefusal::NothingToWrite);
  EXPECT_TRUE(FComm.SendEmpty());
}

TEST_F(CommTest, BlocksAreWrittenInOrder) {
  Open();
  const std::vector<std::uint8_t> first = Pattern(512);
  const std::vector<std::uint8_t> second = Pattern(100, 7);
  ASSERT_TRUE(FComm.WriteBlock(first.data(), 512));
  ASSERT_TRUE(FComm.WriteBlock(second.data(), 100));
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(FBoard.Receive(expected.size()), expected);
  ASSERT_TRUE(PumpUntil([&] { return FComm.SendEmpty(); }));
}

TEST_F(CommTest, WriterAnnouncesIdleOnceAtStartAndAfterEachRequest) {
  Open();
  ASSERT_TRUE(PumpUntil([&] { return FRaised.send_empty >= 1; }));
  EXPECT_EQ(FRaised.send_empty, 1);

  // A stop request announces at once and again at the next idle pass.
  FComm.AbortWrite();
  ASSERT_TRUE(PumpUntil([&] { return FRaised.send_empty >= 3; }));
  EXPECT_TRUE(FComm.SendEmpty());

  const std::vector<std::uint8_t> out = Pattern(64);
  ASSERT_TRUE(FComm.WriteBlock(out.data(), 64));
  EXPECT_EQ(FBoard.Receive(64), out);
  ASSERT_TRUE(PumpUntil([&] { return FRaised.send_empty >= 4; }));
  EXPECT_EQ(FRaised.send_empty, 4);
}

TEST_F(CommTest, OtherEndGoneEndsBothThreadsButThePortStaysOpen) {
  Open();
  EXPECT_FALSE(FComm.LineHungUp());
  FBoard.Hangup();
  EXPECT_TRUE(FComm.LineHungUp()) << "the line tells before the hang-up notice is handled";
  EXPECT_FALSE(FComm.LineLost());
  ASSERT_TRUE(PumpUntil([&] { return FRaised.hangups >= 1; }));
  EXPECT_TRUE(FComm.ReadThread()->WaitFor(kGenerousMs));
  EXPECT_TRUE(FComm.WriteThread()->WaitFor(kGenerousMs));
  EXPECT_NE(FComm.ComHandle(), 0u);
  // The idle writer leaves the telling to the reader, whose read failed.
  ExpectLineGone(FComm.LineError(), {"read"});

  // Requests now fail at the post, and nobody waits for them. The hang-up
  // notice has told the owner; the refusal carries the post's reason, in
  // words, for the caller.
  const std::uint8_t byte = 'x';
  const TWriteStatus refused = FComm.WriteBlock(&byte, 1);
  EXPECT_EQ(refused.Kind, TWriteRefusal::NotTaken);
  EXPECT_EQ(refused.Cause.call, "PostThreadMessage");
  EXPECT_EQ(refused.Cause.text, "the thread has ended");
  EXPECT_TRUE(FComm.SendEmpty());

  FComm.CloseComm();
  EXPECT_EQ(FComm.ComHandle(), 0u);
  EXPECT_EQ(FComm.ReadThread(), nullptr);
  EXPECT_EQ(FComm.LineError().call, "read") << "the reason outlives the closed port";
  BoardLine fresh;
  ASSERT_TRUE(fresh.ok());
  FComm.SetCommName(fresh.PortPath());
  Open();
  EXPECT_FALSE(FComm.LineError()) << "a fresh open has lost nothing yet";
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
    ASSERT_TRUE(FComm.WriteBlock(bytes.data(), 65535));
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // The board takes just the first block.
  std::vector<std::uint8_t> stream(65535);
  std::size_t taken = 0;
  while (taken < stream.size()) {
    pollfd fd{FBoard.MasterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, static_cast<int>(kGenerousMs)), 1);
    const ssize_t n = read(FBoard.MasterFd(), stream.data() + taken, stream.size() - taken);
    ASSERT_GT(n, 0);
    taken += static_cast<std::size_t>(n);
  }
  EXPECT_FALSE(PumpUntil([&] { return FComm.SendEmpty(); }, 300))
      << "blocks are still being written";
  const auto rest = FBoard.Receive(expected.size() - stream.size());
  stream.insert(stream.end(), rest.begin(), rest.end());
  EXPECT_EQ(stream, expected);
  EXPECT_TRUE(PumpUntil([&] { return FComm.SendEmpty(); }));
}

TEST_F(CommTest, CloseWakesAWriterBlockedOnAFullLine) {
  Open();
  // The board reads nothing, so the line fills and the writer blocks.
  const std::vector<std::uint8_t> big = Pattern(65535);
  ASSERT_TRUE(FComm.WriteBlock(big.data(), 65535));
  ASSERT_TRUE(FComm.WriteBlock(big.data(), 65535));
  EXPECT_FALSE(FComm.SendEmpty());
  FComm.CloseComm();
  EXPECT_EQ(FComm.ComHandle(), 0u);
  EXPECT_EQ(FComm.WriteThread(), nullptr);
  EXPECT_TRUE(FComm.SendEmpty());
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
    ASSERT_TRUE(FComm.WriteBlock(out.data(), static_cast<std::uint16_t>(out.size())));
    ASSERT_TRUE(PumpUntil([&] { return FComm.SendEmpty(); }));
    if (stopped) FComm.AbortWrite();
    FComm.CloseComm();
    const std::vector<std::uint8_t> got = FBoard.Receive(out.size(), stopped ? 1000 : kGenerousMs);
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
  ASSERT_TRUE(PumpUntil([&] { return FRaised.send_empty == 1; }));
  FBoard.Send({'l', 'a', 's', 't'});
  const platform::Waitable notices[] = {platform::Waitable{FComm.NotifyWnd().Fd(), POLLIN}};
  ASSERT_EQ(platform::WaitForMultipleObjects(notices, kGenerousMs), 0);
  FComm.CloseComm();
  EXPECT_TRUE(FRaised.blocks.empty());
  FComm.NotifyWnd().Dispatch();
  ASSERT_EQ(FRaised.blocks.size(), 1u);
  EXPECT_EQ(FRaised.blocks[0], (std::vector<std::uint8_t>{'l', 'a', 's', 't'}));
}

TEST_F(CommTest, DestroyingAnOpenComponentStopsItsThreads) {
  auto comm = std::make_unique<TComm>();
  comm->SetCommName(FBoard.PortPath());
  ASSERT_TRUE(comm->OpenComm());
  comm.reset();
  // The port is free again: nobody holds it.
  Open();
}

}  // namespace
}  // namespace lcdpic::serial
