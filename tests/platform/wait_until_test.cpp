// The window thread's one wait: ended by the notice that makes its condition
// true, by its time limit, or by the installed hook; re-entered from a
// handler that waits in turn.
#include "platform/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/notify_target.h"
#include "platform/process_messages.h"
#include "platform/ticks.h"

namespace lcdpic::platform {
namespace {

constexpr std::uint32_t kGenerousMs = 20000;

TEST(WaitUntilTest, ANoticeFromAnotherThreadEndsAWaitWithoutLimit) {
  bool handled = false;
  auto target = NotifyTarget::Create([&](Message&) { handled = true; });
  ASSERT_TRUE(target);
  std::thread poster([handle = target->Handle()] {
    Sleep(20);  // most likely after the wait has gone to sleep; either way it must end
    EXPECT_TRUE(handle.Post(1025, 0, 0));
  });
  EXPECT_TRUE(WaitUntil([&] { return handled; }, kInfinite));
  poster.join();
}

TEST(WaitUntilTest, PendingNoticesAreHandledEvenWithoutTime) {
  int handled = 0;
  auto target = NotifyTarget::Create([&](Message&) { ++handled; });
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->Handle().Post(1025, 0, 0));
  ASSERT_TRUE(target->Handle().Post(1025, 0, 0));
  EXPECT_TRUE(WaitUntil([&] { return handled == 2; }, 0));
  EXPECT_FALSE(WaitUntil([] { return false; }, 0));
}

TEST(WaitUntilTest, TheLimitEndsAWaitWhoseConditionNeverHolds) {
  auto target = NotifyTarget::Create([](Message&) {});
  const std::uint32_t started = GetTickCount();
  EXPECT_FALSE(WaitUntil([] { return false; }, 60));
  EXPECT_GE(TickDiff(GetTickCount(), started), 60u);
}

TEST(WaitUntilTest, TheHookRunsDuringAWaitThatNoNoticeEnds) {
  int runs = 0;
  auto previous = SetProcessMessagesHook([&] { ++runs; });
  EXPECT_TRUE(WaitUntil([&] { return runs >= 3; }, kGenerousMs));
  SetProcessMessagesHook(std::move(previous));
}

TEST(WaitUntilTest, AHandlerMayWaitForALaterNotice) {
  std::vector<std::uintptr_t> order;
  std::unique_ptr<NotifyTarget> target;
  target = NotifyTarget::Create([&](Message& notice) {
    order.push_back(notice.wParam);
    if (notice.wParam == 1) {
      // As a reply handler that runs a wait of its own would.
      EXPECT_TRUE(target->Handle().Post(1025, 2, 0));
      EXPECT_TRUE(WaitUntil([&] { return order.size() == 2; }, kGenerousMs));
      order.push_back(3);
    }
  });
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->Handle().Post(1025, 1, 0));
  EXPECT_TRUE(WaitUntil([&] { return order.size() == 3; }, kGenerousMs));
  EXPECT_EQ(order, (std::vector<std::uintptr_t>{1, 2, 3}));
}

}  // namespace
}  // namespace lcdpic::platform
