// The stopping signals on POSIX: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM,
// and SIGHUP (the terminal was closed), each taken by a handler so that the
// run can end the way a stop ends it: the port closed with its settings put
// back. While the guard lives, a reader of standard output that went away
// (SIGPIPE) no longer ends the program with the line changed: the write
// fails instead, and the run goes on.
#include <signal.h>

#include <iterator>

#include "interrupts.h"

namespace lcdpic::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct sigaction gPrevious[std::size(kStopSignals)] {};
struct sigaction gPreviousPipe {};

extern "C" void OnInterrupt(int signal) { CountInterrupt(signal); }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &action, &gPrevious[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &gPreviousPipe);
}

void RemoveInterruptHandler() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &gPrevious[i], nullptr);
  sigaction(SIGPIPE, &gPreviousPipe, nullptr);
}

}  // namespace lcdpic::cli
