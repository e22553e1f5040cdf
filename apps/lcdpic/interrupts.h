// Ctrl-C (or SIGTERM) during a download: counted by the system's handler
// while a guard lives, acted on by the waits of the run (the first stops the
// transfer, a second closes the port). A stop by SIGTERM ends the program as
// Ctrl-C does, summary and all, with the status that names its signal.
#pragma once

namespace lcdpic::cli {

// The signals only count while a run is under way; the old handlers come
// back.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;
};

// Ctrl-C presses and SIGTERMs since the guard was made.
int InterruptCount();
bool Interrupted();
// 128 plus the first stopping signal: 130 for Ctrl-C, 143 for SIGTERM.
int InterruptedStatus();

// The system's side, one file per system: install the handlers that call
// CountInterrupt() with the signal that stopped, and put the previous ones
// back.
void InstallInterruptHandler();
void RemoveInterruptHandler();
void CountInterrupt(int signal);

}  // namespace lcdpic::cli
