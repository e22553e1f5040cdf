#include "interrupts.h"

#include <atomic>

namespace lcdpic::cli {

namespace {

std::atomic<int> gInterrupts{0};

}  // namespace

void CountInterrupt() { gInterrupts.fetch_add(1); }

TInterruptGuard::TInterruptGuard() {
  gInterrupts = 0;
  InstallInterruptHandler();
}

TInterruptGuard::~TInterruptGuard() { RemoveInterruptHandler(); }

int InterruptCount() { return gInterrupts.load(); }

bool Interrupted() { return InterruptCount() > 0; }

}  // namespace lcdpic::cli
