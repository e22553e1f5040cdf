// Runs a TBoard on one end of a serial line (a pseudo-terminal's master or a
// real serial device): reads what arrives, feeds the board, and sends its
// replies at the times it asks for, without ever blocking the reading while
// a reply waits for its moment.
//
// Threads: Run() on one thread; Stop() from any thread or from a signal
// handler (it only writes one byte to a pipe).
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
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

  // lineStart: when the bytes read began to arrive on the paced line.
  bool ReadAvailable(TLineResult& result, TClock::time_point lineStart);
  bool WriteDue(TLineResult& result, bool& hungUp);
  // Replies leave no earlier than `from`, each after its own delay.
  void Schedule(std::vector<TBoardOutput> outputs, TClock::time_point from);
  std::optional<timespec> PollTimeout() const;
  std::size_t ReadChunk() const;

  int FFd;
  TBoard& FBoard;
  int FPaceBaud;
  int FWake[2] = {-1, -1};
  int FWakeErrno = 0;
  std::deque<TPending> FQueue;
  TClock::time_point FPaceNext{};
  bool FLineBusy = false;  // the last read's line time had not run out at the last pass
  TClock::time_point FStart;
};

}  // namespace lcdpic::board
