#include "interrupts.h"

#include <atomic>

namespace lcdpic::cli {

namespace {

std::atomic<int> gInterrupts{0};

extern "C" void OnInterrupt(int) { gInterrupts.fetch_add(1); }

}  // namespace

TInterruptGuard::TInterruptGuard() {
  gInterrupts = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &FPrevious);
}

TInterruptGuard::~TInterruptGuard() { sigaction(SIGINT, &FPrevious, nullptr); }

int InterruptCount() { return gInterrupts.load(); }

bool Interrupted() { return InterruptCount() > 0; }

}  // namespace lcdpic::cli
