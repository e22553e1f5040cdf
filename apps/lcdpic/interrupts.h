// Ctrl-C during a download: counted by a signal handler while a guard lives,
// acted on by the waits of the run (the first stops the transfer, a second
// closes the port).
#pragma once

#include <signal.h>

namespace lcdpic::cli {

// Ctrl-C only counts while a run is under way; the old handler comes back.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;

 private:
  struct sigaction FPrevious {};
};

// Ctrl-C presses since the guard was made.
int InterruptCount();
bool Interrupted();

}  // namespace lcdpic::cli
