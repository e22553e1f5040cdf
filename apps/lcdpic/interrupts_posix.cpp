// Ctrl-C and SIGTERM on POSIX: signal handlers.
#include <signal.h>

#include "interrupts.h"

namespace lcdpic::cli {

namespace {

struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void OnInterrupt(int signal) { CountInterrupt(signal); }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gPreviousInt);
  sigaction(SIGTERM, &action, &gPreviousTerm);
}

void RemoveInterruptHandler() {
  sigaction(SIGINT, &gPreviousInt, nullptr);
  sigaction(SIGTERM, &gPreviousTerm, nullptr);
}

}  // namespace lcdpic::cli
