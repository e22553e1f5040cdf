// Ctrl-C on POSIX: SIGINT.
#include <signal.h>

#include "interrupts.h"

namespace lcdpic::cli {

namespace {

struct sigaction gPrevious {};

extern "C" void OnInterrupt(int) { CountInterrupt(); }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gPrevious);
}

void RemoveInterruptHandler() { sigaction(SIGINT, &gPrevious, nullptr); }

}  // namespace lcdpic::cli
