// Ctrl-C during a download: counted by the system's interrupt handler while
// a guard lives, acted on by the waits of the run (the first stops the
// transfer, a second closes the port).
#pragma once

namespace lcdpic::cli {

// Ctrl-C only counts while a run is under way; the old handler comes back.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;
};

// Ctrl-C presses since the guard was made.
int InterruptCount();
bool Interrupted();

// The system's side, one file per system: install the handler that calls
// CountInterrupt(), and put the previous one back.
void InstallInterruptHandler();
void RemoveInterruptHandler();
void CountInterrupt();

}  // namespace lcdpic::cli
