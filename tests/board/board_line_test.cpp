// The board's line on a real pseudo-terminal whose other end reads nothing.
#include "board/board_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/pty.h"
#include "platform/status.h"

namespace lcdpic::board {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BoardLine, RepliesNobodyReadsAreCappedAndReportedAsAnOverrun) {
  auto pty = platform::Pty::Open();
  ASSERT_TRUE(pty);
  const int tool = open(pty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(tool, 0);
  TBoard board({});
  TBoardLine line(pty->MasterFd(), board);
  std::atomic<std::size_t> droppedBytes{0};
  std::atomic<bool> everyDropIsAWholeEcho{true};
  line.OnOverrun = [&](const Bytes& dropped) {
    if (dropped.size() != 7 || dropped[0] != 0xAA) everyDropIsAWholeEcho = false;
    droppedBytes += dropped.size();
  };
  std::thread serving([&] { line.Run(); });

  // Far more link tests than the line and the board's queue can hold echoes for.
  const Bytes frame = {0xAA, 0x01, 0x03, 0xCC, 0x33, 0xC3, 0x3C};
  constexpr int kFrames = 20000;
  for (int i = 0; i < kFrames; ++i) ASSERT_EQ(write(tool, frame.data(), frame.size()), 7);

  const std::size_t echoBytes = kFrames * frame.size();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The pty holds a few kilobytes and the queue kMaxPendingReplyBytes; the
  // rest must have been dropped, not kept.
  const std::size_t mostKept = TBoardLine::kMaxPendingReplyBytes + 64 * 1024;
  while (droppedBytes.load() + mostKept < echoBytes && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  line.Stop();
  serving.join();
  close(tool);
  EXPECT_GE(droppedBytes.load() + mostKept, echoBytes);
  EXPECT_TRUE(everyDropIsAWholeEcho.load());
}

// The board's line with the tool's end open, driven one pass at a time with
// the time passed in, so every moment of a race can be taken in turn.
class LinePasses : public ::testing::Test {
 protected:
  using TClock = TBoardLine::TClock;

  void SetUp() override {
    FPty = platform::Pty::Open();
    ASSERT_TRUE(FPty);
    FTool = open(FPty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(FTool, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(FTool, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(FTool, TCSANOW, &raw), 0);
  }
  void TearDown() override {
    if (FTool >= 0) close(FTool);
  }

  void Start(TBoardOptions options) {
    options.Panel = {10, 10};
    FBoard.emplace(options);
    FBoard->Events.OnAbandoned = [this](int number, std::size_t, std::size_t) { FAbandoned = number; };
    FBoard->Events.OnPicture = [this](const TBoardPicture& picture) { FStored = picture.Number; };
    FLine.emplace(FPty->MasterFd(), *FBoard);
  }

  void ToolWrites(const Bytes& bytes) {
    ASSERT_EQ(write(FTool, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The bytes have crossed the pty before the pass that should see them.
    pollfd ready{FPty->MasterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 2000), 1);
  }

  // What reached the tool within waitMs.
  Bytes ToolReads(int waitMs = 2000) {
    pollfd ready{FTool, POLLIN, 0};
    if (poll(&ready, 1, waitMs) != 1) return {};
    std::uint8_t buffer[64];
    const ssize_t n = read(FTool, buffer, sizeof buffer);
    return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
  }

  void Serve(TClock::time_point now) {
    TLineResult result;
    ASSERT_TRUE(FLine->Serve(now, result)) << platform::SystemWords(result.Cause);
  }

  // True when a pass planned at `now` wakes no later than `due`.
  bool WakesBy(TClock::time_point now, TClock::time_point due) {
    const TBoardLine::TWaitPlan plan = FLine->Plan(now);
    // The pty has room, so a wait for it ends at once.
    if (plan.LineEvents & POLLOUT) return true;
    if (!plan.Timeout) return false;
    const auto wait = std::chrono::seconds(plan.Timeout->tv_sec) + std::chrono::nanoseconds(plan.Timeout->tv_nsec);
    return now + wait <= due + std::chrono::microseconds(1);
  }

  static Bytes Header(std::uint8_t number) { return {0xAA, 0x06, number, 10, 0, 10, 0, 0xCC, 0x33, 0xC3, 0x3C}; }

  std::unique_ptr<platform::Pty> FPty;
  int FTool = -1;
  std::optional<TBoard> FBoard;
  std::optional<TBoardLine> FLine;
  int FAbandoned = -1;
  int FStored = -1;
};

// A reply that falls due between the moment the pass looked at the queue
// and the moment it planned its wait must wake it: planned at any moment
// around its due time, the wait ends by then, never at the stall limit.
TEST_F(LinePasses, AReplyFallingDueIsNeverSleptThrough) {
  TBoardOptions options;
  options.AckDelayMs = 50;
  Start(options);
  const auto t0 = TClock::now();
  ToolWrites(Header(7));
  Serve(t0);
  EXPECT_TRUE(ToolReads(20).empty()) << "the acknowledgement went out before its delay";
  const auto due = t0 + std::chrono::milliseconds(options.AckDelayMs);
  for (const auto at : {t0, due - std::chrono::microseconds(1), due, due + std::chrono::milliseconds(3)}) {
    EXPECT_TRUE(WakesBy(at, due)) << "planned " << (at - t0).count() << " ns after the header";
  }
  Serve(due);
  EXPECT_EQ(ToolReads(), Bytes{0x77});
}

// The stall limit counts from the last byte received, and bytes that
// waited in the line while the board was busy are read before the line's
// silence is judged: a board that wakes late does not drop the picture.
TEST_F(LinePasses, ALateWakeUpReadsWaitingBytesBeforeJudgingAStall) {
  Start({});
  const auto t0 = TClock::now();
  ToolWrites(Header(7));
  Serve(t0);
  ASSERT_EQ(ToolReads(), Bytes{0x77});
  ToolWrites(Bytes(100, 0x12));
  const auto lastByte = t0 + std::chrono::milliseconds(10);
  Serve(lastByte);
  Serve(lastByte + std::chrono::milliseconds(TBoard::kStallMs));
  EXPECT_EQ(FAbandoned, -1) << "abandoned at the limit itself";

  // The board slept far past the limit while the rest of the picture came.
  ToolWrites(Bytes(100, 0x34));
  Serve(lastByte + std::chrono::milliseconds(5 * TBoard::kStallMs));
  EXPECT_EQ(FAbandoned, -1);
  EXPECT_EQ(FStored, 7);
}

TEST_F(LinePasses, ASilentLinePastTheLimitAbandonsThePicture) {
  Start({});
  const auto t0 = TClock::now();
  ToolWrites(Join(Header(7), Bytes(100, 0x12)));
  Serve(t0);
  EXPECT_TRUE(WakesBy(t0, t0 + std::chrono::milliseconds(TBoard::kStallMs + 1)));
  Serve(t0 + std::chrono::milliseconds(TBoard::kStallMs + 1));
  EXPECT_EQ(FAbandoned, 7);
  EXPECT_EQ(FStored, -1);
}

}  // namespace
}  // namespace lcdpic::board
