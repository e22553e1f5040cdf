// The window thread's one wait: ended by the notice that makes its condition
// true, by its time limit, or by the installed hook; re-entered from a
// handler that waits in turn.
#include "platform/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include "platform/last_error.h"
#include "platform/notify_target.h"
#include "platform/process_messages.h"
#include "platform/ticks.h"

namespace lcdpic::platform {
namespace {

constexpr std::uint32_t kLongWaitMs = 20000;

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

#if !defined(_WIN32)
// poll refuses more descriptors than the process may open: with the limit
// lowered below the thread's notification targets, every sleep on them
// fails at once. The wait must still last its time in sleeps, not spin.
TEST(WaitUntilTest, AFailingSleepOnTheNoticesIsReportedAndNotSpunOn) {
  std::vector<std::unique_ptr<NotifyTarget>> targets;
  for (int i = 0; i < 8; ++i) targets.push_back(NotifyTarget::Create([](Message&) {}));
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
  rlimit few = was;
  few.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  int tests = 0;
  const std::uint32_t started = GetTickCount();
  const bool done = WaitUntil([&] { return ++tests < 0; }, 200);
  const std::uint32_t spent = TickDiff(GetTickCount(), started);
  const OsError why = LastOsError();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
  EXPECT_FALSE(done);
  EXPECT_GE(spent, 200u);
  EXPECT_LE(tests, 200 / static_cast<int>(kHookIntervalMs) + 2) << "one test per plain sleep";
  EXPECT_EQ(why.call, "poll");
  EXPECT_EQ(why.number, EINVAL);
}
#endif

TEST(WaitUntilTest, TheHookRunsDuringAWaitThatNoNoticeEnds) {
  int runs = 0;
  auto previous = SetProcessMessagesHook([&] { ++runs; });
  EXPECT_TRUE(WaitUntil([&] { return runs >= 3; }, kLongWaitMs));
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
      EXPECT_TRUE(WaitUntil([&] { return order.size() == 2; }, kLongWaitMs));
      order.push_back(3);
    }
  });
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->Handle().Post(1025, 1, 0));
  EXPECT_TRUE(WaitUntil([&] { return order.size() == 3; }, kLongWaitMs));
  EXPECT_EQ(order, (std::vector<std::uintptr_t>{1, 2, 3}));
}

}  // namespace
}  // namespace lcdpic::platform
