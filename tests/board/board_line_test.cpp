// The board's line on a real pseudo-terminal whose other end reads nothing.
#include "board/board_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pty.h"

namespace lcdpic::board {
namespace {

using Bytes = std::vector<std::uint8_t>;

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

}  // namespace
}  // namespace lcdpic::board
