// A board session's events on the command line's main thread: the session
// hands them over from its own thread, and the main thread waits for them
// while it looks after Ctrl-C (the first stops what the session is doing, a
// second closes its port: a writer that cannot drain, on a board that
// stopped reading, only ends then).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "download/board_session.h"

namespace lcdpic::cli {

class TSessionEvents {
 public:
  // For the session's constructor; called on the session's thread.
  download::TSessionSink Sink();

  // The next event, in the order the session sent them.
  download::TSessionEvent Next(download::TBoardSession& session);
  // The next event of `kind`; those before it go to `others`.
  download::TSessionEvent WaitFor(download::TSessionEventKind kind, download::TBoardSession& session,
                                  const std::function<void(const download::TSessionEvent&)>& others);

 private:
  void ActOnInterrupts(download::TBoardSession& session);

  std::mutex FMutex;
  std::condition_variable FArrived;
  std::deque<download::TSessionEvent> FEvents;
  int FInterruptsActedOn = 0;
};

}  // namespace lcdpic::cli
