/*
 * Keeps the tally of stopping signals that the system handlers feed and the run's waits read.
 * Atomics carry it, because a handler may run on another thread or between any two statements.
 */
#include "interrupts.h"

#include <atomic>
#include <csignal>

namespace lcdpic::cli {

namespace {

std::atomic<int> gInterrupts{0};
std::atomic<int> gFirstSignal{0};

}  // namespace

void CountInterrupt(int signal) {
  int none = 0;
  // The exchange succeeds only while the stored signal is still 0, so only the first one is kept.
  gFirstSignal.compare_exchange_strong(none, signal);
  gInterrupts.fetch_add(1);
}

TInterruptGuard::TInterruptGuard() {
  gInterrupts = 0;
  gFirstSignal = 0;
  InstallInterruptHandler();
}

TInterruptGuard::~TInterruptGuard() { RemoveInterruptHandler(); }

int InterruptCount() { return gInterrupts.load(); }

bool Interrupted() { return InterruptCount() > 0; }

int InterruptedStatus() {
  const int signal = gFirstSignal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}

}  // namespace lcdpic::cli
