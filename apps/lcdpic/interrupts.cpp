#include "interrupts.h"

#include <atomic>

namespace lcdpic::cli {

namespace {

std::atomic<int> gInterrupts{0};
std::atomic<int> gFirstSignal{0};

extern "C" void OnInterrupt(int signal) {
  int none = 0;
  gFirstSignal.compare_exchange_strong(none, signal);
  gInterrupts.fetch_add(1);
}

}  // namespace

TInterruptGuard::TInterruptGuard() {
  gInterrupts = 0;
  gFirstSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &FPreviousInt);
  sigaction(SIGTERM, &action, &FPreviousTerm);
}

TInterruptGuard::~TInterruptGuard() {
  sigaction(SIGINT, &FPreviousInt, nullptr);
  sigaction(SIGTERM, &FPreviousTerm, nullptr);
}

int InterruptCount() { return gInterrupts.load(); }

bool Interrupted() { return InterruptCount() > 0; }

int InterruptedStatus() {
  const int signal = gFirstSignal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace lcdpic::cli
