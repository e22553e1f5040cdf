// Ctrl-C (or SIGTERM, SIGQUIT, or SIGHUP when the terminal is closed)
// during a download: counted by the system's handler while a guard lives,
// acted on by the waits of the run (the first stops the transfer, a second
// closes the port). Each ends the program as Ctrl-C does, summary (where
// standard output still leads somewhere) and line settings put back, with
// the status that names its signal.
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

// Stopping signals since the guard was made.
int InterruptCount();
bool Interrupted();
// 128 plus the first stopping signal: 130 for Ctrl-C, 143 for SIGTERM,
// 129 for SIGHUP, 131 for SIGQUIT.
int InterruptedStatus();

// The system's side, one file per system: install the handlers that call
// CountInterrupt() with the signal that stopped, and put the previous ones
// back.
void InstallInterruptHandler();
void RemoveInterruptHandler();
void CountInterrupt(int signal);

}  // namespace lcdpic::cli
