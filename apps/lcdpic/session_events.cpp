/*
 * Moves a board session's events from its thread to the main thread. Sink queues each event under
 * FMutex and wakes the waiter, while Next and WaitFor take them in order. Between waits, Ctrl-C
 * presses are turned into session actions.
 */
#include "session_events.h"

#include <chrono>

#include "interrupts.h"

namespace lcdpic::cli {

namespace {

// How often a wait for the session looks whether Ctrl-C came.
constexpr std::chrono::milliseconds kInterruptPoll{10};

}  // namespace

// The lambda captures this, so this object must outlive the session's use of the sink.
download::TSessionSink TSessionEvents::Sink() {
  return [this](download::TSessionEvent event) {
    std::lock_guard lock(FMutex);
    FEvents.push_back(std::move(event));
    FArrived.notify_one();
  };
}

download::TSessionEvent TSessionEvents::Next(download::TBoardSession& session) {
  for (;;) {
    ActOnInterrupts(session);
    std::unique_lock lock(FMutex);
    // The wait times out every kInterruptPoll, so Ctrl-C is handled even while the session sends
    // nothing; ActOnInterrupts runs before the lock is taken.
    if (FArrived.wait_for(lock, kInterruptPoll, [this] { return !FEvents.empty(); })) {
      download::TSessionEvent event = std::move(FEvents.front());
      FEvents.pop_front();
      return event;
    }
  }
}

download::TSessionEvent TSessionEvents::WaitFor(download::TSessionEventKind kind, download::TBoardSession& session,
                                                const std::function<void(const download::TSessionEvent&)>& others) {
  for (;;) {
    download::TSessionEvent event = Next(session);
    if (event.Kind == kind) return event;
    if (others) others(event);
  }
}

void TSessionEvents::ActOnInterrupts(download::TBoardSession& session) {
  const int count = InterruptCount();
  // Two presses seen in one pass both Stop and Close, and the counter ensures each action runs
  // only once.
  if (count >= 1 && FInterruptsActedOn < 1) session.Stop();
  if (count >= 2 && FInterruptsActedOn < 2) session.Close();
  if (count > FInterruptsActedOn) FInterruptsActedOn = count;
}

}  // namespace lcdpic::cli
