// Lines for a standard output that nobody may be reading: they are queued
// and written by a thread of their own, so the board's line never waits on a
// full pipe. The queue holds at most kMaxLines; further lines are counted
// and a note of how many went missing takes their place once there is room.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace lcdpic::board_app {

class TStdoutLines {
 public:
  static constexpr std::size_t kMaxLines = 1024;
  // How long the destructor waits for the reader to take what is queued.
  static constexpr int kFlushLimitMs = 1000;

  explicit TStdoutLines(int fd);
  ~TStdoutLines();
  TStdoutLines(const TStdoutLines&) = delete;
  TStdoutLines& operator=(const TStdoutLines&) = delete;

  // Queues one line (the newline is added); never blocks on the output.
  void Print(std::string line);

 private:
  void Run();
  bool WriteAll(const std::string& text, std::size_t& done, int timeoutMs);

  int FFd;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::string> FLines;
  std::size_t FMissing = 0;
  bool FClosing = false;
  std::thread FThread;
};

}  // namespace lcdpic::board_app
