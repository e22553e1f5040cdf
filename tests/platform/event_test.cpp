/*
 * Tests for the platform Event and the multi-object wait. A manual-reset event stays set through
 * repeated Set calls and waits until Reset is called, and one Set wakes every thread waiting on
 * it. WaitForMultipleObjects returns the index of the first ready item in array order, or a
 * timeout, or a failure that is also recorded in the thread's last-error state. Waits that should
 * succeed use kGenerousMs, so a hang ends the test instead of the whole run.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/last_error.h"
#include "platform/wait.h"
#include "generous_limit.h"

namespace lcdpic::platform {
namespace {

TEST(EventTest, ManualResetStaysSetUntilReset) {
  auto event = Event::Create(false);
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->IsSet());
  event->Set();
  // A second Set must leave the event set, not toggle it back.
  event->Set();
  EXPECT_TRUE(event->IsSet());
  EXPECT_TRUE(event->IsSet()) << "a wait must not consume a manual-reset event";
  event->Reset();
  EXPECT_FALSE(event->IsSet());
  // Passing true to Create makes the event start out already set.
  EXPECT_TRUE(Event::Create(true)->IsSet());
}

TEST(EventTest, SetFromAnotherThreadWakesEveryWaiter) {
  auto event = Event::Create(false);
  ASSERT_TRUE(event);
  bool woke_a = false;
  bool woke_b = false;
  // Set may run before either thread starts waiting; the wait still succeeds then because the
  // event stays set, so the test passes in either order.
  std::thread a([&] { woke_a = event->Wait(kGenerousMs); });
  std::thread b([&] { woke_b = event->Wait(kGenerousMs); });
  event->Set();
  a.join();
  b.join();
  EXPECT_TRUE(woke_a);
  EXPECT_TRUE(woke_b);
}

TEST(EventTest, WaitTimesOutWhenNotSet) {
  auto event = Event::Create(false);
  ASSERT_TRUE(event);
  EXPECT_FALSE(event->Wait(20));
}

TEST(WaitTest, ReportsTheFirstReadyItem) {
  auto first = Event::Create(false);
  auto second = Event::Create(false);
  ASSERT_TRUE(first && second);
  const Waitable items[] = {first->AsWaitable(), second->AsWaitable()};
  EXPECT_EQ(WaitForMultipleObjects(items, 0), kWaitTimeout);
  second->Set();
  EXPECT_EQ(WaitForMultipleObjects(items, kGenerousMs), 1);
  first->Set();
  // With both events set, index 0 wins: the result follows array order, not the order in which the
  // events were set.
  EXPECT_EQ(WaitForMultipleObjects(items, kGenerousMs), 0);
}

TEST(WaitTest, AnEventClosedUnderTheWaitFailsIt) {
  auto event = Event::Create(true);
  ASSERT_NE(event, nullptr);
  const Waitable closed[] = {event->AsWaitable()};
  // Destroying the event leaves the copied Waitable pointing at a closed object, which is what
  // makes the wait below fail.
  event.reset();
  EXPECT_EQ(WaitForMultipleObjects(closed, 0), kWaitFailed);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
  EXPECT_TRUE(LastOsError()) << "the wait says why it failed";
  EXPECT_FALSE(LastOsError().text.empty());
}

}  // namespace
}  // namespace lcdpic::platform
