// Runs a TBoard on one end of a serial line (a pseudo-terminal's master or a
// real serial device): reads what arrives, feeds the board, and sends its
// replies at the times it asks for, without ever blocking the reading while
// a reply waits for its moment.
//
// Threads: Run() on one thread; Stop() from any thread or from a signal
// handler (it only writes one byte to a pipe).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "board/board.h"

namespace lcdpic::board {

struct TLineResult {
  enum class TEnd { Stopped, HungUp, LineError };
  TEnd End = TEnd::Stopped;
  int Errno = 0;     // for LineError: the failing call's errno
  std::string Text;  // for LineError: the call and the system's text
};

class TBoardLine {
 public:
  // fd stays the caller's; it is switched to non-blocking mode. paceBaud > 0
  // takes bytes no faster than paceBaud / 10 per second, as a line of that
  // rate would deliver them.
  TBoardLine(int fd, TBoard& board, int paceBaud = 0);
  ~TBoardLine();
  TBoardLine(const TBoardLine&) = delete;
  TBoardLine& operator=(const TBoardLine&) = delete;

  // Serves until Stop(), the board's hang-up fault (the caller then closes
  // the fd) or a line error.
  TLineResult Run();
  void Stop();

 private:
  using TClock = std::chrono::steady_clock;
  struct TPending {
    TClock::time_point Due;
    TBoardOutput Output;
    std::size_t Offset = 0;  // bytes of Output already written
  };

  bool ReadAvailable(TLineResult& result);
  bool WriteDue(TLineResult& result, bool& hungUp);
  void Schedule(std::vector<TBoardOutput> outputs);
  int PollTimeoutMs() const;
  std::size_t ReadChunk() const;

  int FFd;
  TBoard& FBoard;
  int FPaceBaud;
  int FWake[2] = {-1, -1};
  int FWakeErrno = 0;
  std::deque<TPending> FQueue;
  TClock::time_point FPaceNext{};
  TClock::time_point FStart;
};

}  // namespace lcdpic::board
