// Runs a TBoard on one end of a serial line (a pseudo-terminal's master or a
// real serial device): reads what arrives, feeds the board, and sends its
// replies at the times it asks for, without ever blocking the reading while
// a reply waits for its moment.
//
// Replies the other end does not read wait in a queue of at most
// kMaxPendingReplyBytes, as in a UART's buffer: a reply that does not fit is
// dropped and reported (an overrun), so a tool that never reads cannot make
// the board's memory grow.
//
// Threads: Run() on one thread; Stop() from any thread or from a signal
// handler (it only stores a flag and writes one byte to a pipe); Post() from
// any thread but a signal handler.
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/os_error.h"

namespace lcdpic::board {

struct TLineResult {
  enum class TEnd { Stopped, HungUp, LineError };
  TEnd End = TEnd::Stopped;
  platform::OsError Cause;  // for LineError: the failing call and the system's text
};

class TBoardLine {
 public:
  static constexpr std::size_t kMaxPendingReplyBytes = 4096;

  // fd stays the caller's; it is switched to non-blocking mode here (Run()
  // reports a failure). paceBaud > 0
  // takes bytes no faster than paceBaud / 10 per second, as a line of that
  // rate would deliver them.
  TBoardLine(int fd, TBoard& board, int paceBaud = 0);
  ~TBoardLine();
  TBoardLine(const TBoardLine&) = delete;
  TBoardLine& operator=(const TBoardLine&) = delete;

  using TClock = std::chrono::steady_clock;

  // Serves until Stop(), the board's hang-up fault (the caller then closes
  // the fd) or a line error.
  TLineResult Run();
  void Stop();

  // One pass of Run() at `now`, the pass's only reading of the clock: the
  // replies due by then are written, then the bytes waiting in the line are
  // read, and only then is a stalled picture judged, so neither a reply nor
  // the board's own late wake-up can be mistaken for the tool's silence.
  // False when the line ended (result says how).
  bool Serve(TClock::time_point now, TLineResult& result);
  // What the pass at `now` waits for next: POLLOUT when a reply is due and
  // the line had no room for it, POLLIN unless pacing holds the reading
  // back, and the time of the next reply, pacing step or stall deadline
  // (none: wait for the line alone).
  struct TWaitPlan {
    short LineEvents = 0;
    std::optional<timespec> Timeout;
  };
  TWaitPlan Plan(TClock::time_point now) const;

  // Runs task on Run()'s thread, soon; tasks still queued when Run() ends
  // are dropped.
  void Post(std::function<void()> task);
  // Changes the pacing (see the constructor); call on Run()'s thread.
  void SetPaceBaud(int paceBaud) { FPaceBaud = paceBaud; }

  // Called on Run()'s thread with each reply dropped for want of room.
  std::function<void(const std::vector<std::uint8_t>& dropped)> OnOverrun;

 private:
  struct TPending {
    TClock::time_point Due;
    TBoardOutput Output;
    std::size_t Offset = 0;  // bytes of Output already written
  };

  // lineStart: when the bytes read began to arrive on the paced line. Sets
  // gotBytes when any were read.
  bool ReadAvailable(TLineResult& result, TClock::time_point now, TClock::time_point lineStart,
                     bool& gotBytes);
  bool WriteDue(TClock::time_point now, TLineResult& result, bool& hungUp);
  // Replies leave no earlier than `from`, each after its own delay.
  void Schedule(std::vector<TBoardOutput> outputs, TClock::time_point from);
  bool Woken();
  void RunPosted();
  std::uint64_t Ms(TClock::time_point time) const;
  std::size_t ReadChunk() const;

  int FFd;
  TBoard& FBoard;
  int FPaceBaud;
  int FWake[2] = {-1, -1};
  int FWakeErrno = 0;
  int FSetupErrno = 0;  // fcntl's, when the line could not be made non-blocking
  std::atomic<bool> FStopping{false};
  std::mutex FPostedLock;
  std::vector<std::function<void()>> FPosted;
  std::deque<TPending> FQueue;
  std::size_t FPendingBytes = 0;  // bytes in FQueue not yet written
  TClock::time_point FPaceNext{};
  bool FLineBusy = false;  // the last read's line time had not run out at the last pass
  // Paced: until then, after a reply, the line is watched without sleeping.
  TClock::time_point FWatchUntil{};
  TClock::time_point FStart;
};

}  // namespace lcdpic::board
