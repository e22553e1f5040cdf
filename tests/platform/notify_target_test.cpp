/*
 * Tests NotifyTarget, which accepts notices posted through a NotifyHandle from any thread. Its
 * handler runs only on the thread that created it, and only when that thread calls ProcessMessages
 * or Dispatch. The tests check the order and thread of delivery and that a handler may call
 * ProcessMessages again. They also check that posts fail with different errors when the queue is
 * full or the target is gone, and that the ProcessMessages hook applies to one thread only.
 */
#include "platform/notify_target.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/process_messages.h"
#include "platform/wait.h"
#include "generous_limit.h"

namespace lcdpic::platform {
namespace {

bool Pending(const NotifyTarget& target) {
  return target.Pending();
}

TEST(NotifyTargetTest, NoticesFromOtherThreadsAreHandledOnTheOwnerInOrder) {
  std::vector<std::pair<std::uintptr_t, std::thread::id>> handled;
  auto target = NotifyTarget::Create([&](Message& notice) {
    handled.emplace_back(notice.wParam, std::this_thread::get_id());
  });
  ASSERT_TRUE(target) << "the notice window: " << LastOsError().text;
  const NotifyHandle handle = target->Handle();
  // The handle is captured by value: other threads post through the handle, not through the
  // target.
  std::thread poster([handle] {
    for (std::uintptr_t i = 1; i <= 3; ++i) {
      ASSERT_TRUE(handle.Post(1025, i, 0));
    }
  });
  poster.join();
  // The poster has been joined, so all three posts are already queued when this check runs.
  EXPECT_TRUE(handled.empty()) << "nothing runs until the owner processes its messages";
  EXPECT_TRUE(Pending(*target));

  ProcessMessages();
  ASSERT_EQ(handled.size(), 3u);
  for (std::size_t i = 0; i < handled.size(); ++i) {
    EXPECT_EQ(handled[i].first, i + 1);
    EXPECT_EQ(handled[i].second, std::this_thread::get_id());
  }
  EXPECT_FALSE(Pending(*target));
}

TEST(NotifyTargetTest, DispatchOnAnotherThreadHandlesNothing) {
  int handled = 0;
  auto target = NotifyTarget::Create([&](Message&) { ++handled; });
  ASSERT_TRUE(target) << "the notice window: " << LastOsError().text;
  ASSERT_TRUE(target->Handle().Post(1025, 0, 0));
  std::thread other([&] {
    // These run on a thread that does not own the target, so the notice stays queued; the owner's
    // Dispatch below is what handles it.
    target->Dispatch();
    ProcessMessages();
  });
  other.join();
  EXPECT_EQ(handled, 0);
  target->Dispatch();
  EXPECT_EQ(handled, 1);
}

TEST(NotifyTargetTest, HandlerMayProcessMessagesAgain) {
  std::vector<std::uintptr_t> handled;
  std::unique_ptr<NotifyTarget> target;
  target = NotifyTarget::Create([&](Message& notice) {
    handled.push_back(notice.wParam);
    if (notice.wParam == 1) {
      ASSERT_TRUE(target->Handle().Post(1025, 3, 0));
      // This nested call must not handle 3 before the 2 that is already queued, so the expected
      // order is 1, 2, 3.
      ProcessMessages();  // a handler that waits, as a reply wait does
    }
  });
  ASSERT_TRUE(target) << "the notice window: " << LastOsError().text;
  ASSERT_TRUE(target->Handle().Post(1025, 1, 0));
  ASSERT_TRUE(target->Handle().Post(1025, 2, 0));
  ProcessMessages();
  EXPECT_EQ(handled, (std::vector<std::uintptr_t>{1, 2, 3}));
}

TEST(NotifyTargetTest, PostsFailOnceTheTargetIsGoneOrFull) {
  auto target = NotifyTarget::Create([](Message&) {});
  ASSERT_TRUE(target) << "the notice window: " << LastOsError().text;
  const NotifyHandle handle = target->Handle();
  std::size_t posted = 0;
  // Posts until one is refused; the number that got in must equal kDefaultQueueCapacity.
  while (handle.Post(1025, 0, 0)) {
    ++posted;
  }
  EXPECT_EQ(GetLastError(), kErrorNotEnoughQuota);
  EXPECT_EQ(posted, kDefaultQueueCapacity);

  target.reset();
  // The error is cleared first, so the check below proves that the failed post set the error
  // itself.
  SetLastError(0);
  EXPECT_FALSE(handle.Post(1025, 0, 0));
  EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
  EXPECT_EQ(LastOsError().call, "PostMessage");
  EXPECT_EQ(LastOsError().text, LastErrorText(kErrorInvalidWindowHandle));
}

TEST(ProcessMessagesTest, RunsTheHookOnlyOnTheThreadThatInstalledIt) {
  int runs = 0;
  // The previous hook is returned so it can be put back at the end; the post from the other thread
  // must leave runs at 1.
  auto previous = SetProcessMessagesHook([&] { ++runs; });
  ProcessMessages();
  std::thread other([] { ProcessMessages(); });
  other.join();
  SetProcessMessagesHook(std::move(previous));
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace lcdpic::platform
