/*
 * Tests per-thread message queues. PostThreadMessage appends a message with an optional Block to a
 * thread's queue, and PeekMessage takes the oldest one out. A full queue refuses posts with
 * kErrorNotEnoughQuota and counts each refusal, and MsgWaitForMultipleObjects wakes for either an
 * event or a queued message. The file also tests the last-error record kept beside the error code.
 * It also tests Thread: its queue takes posts from Create on, before Resume, and refuses them once
 * the body has returned.
 */
#include "platform/thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/last_error.h"
#include "platform/thread.h"
#include "generous_limit.h"

namespace lcdpic::platform {
namespace {

// Posts, peeks and queue limits on a fresh thread, so every case starts
// with an empty queue of its own.
template <typename Body>
void OnFreshThread(Body body) {
  // The thread is joined at once; a failed ASSERT inside the body only leaves the lambda, but
  // gtest still records the failure.
  std::thread thread(body);
  thread.join();
}

TEST(ThreadQueueTest, MessagesComeOutInOrderWithTheirBlocks) {
  OnFreshThread([] {
    const ThreadId self = CurrentThreadId();
    ASSERT_NE(self, 0u);
    // The block includes a zero byte and must come back whole, with nothing cut at the zero.
    ASSERT_TRUE(PostThreadMessage(self, 1025, 3, 0, Block{7, 8, 9, 0}));
    ASSERT_TRUE(PostThreadMessage(self, 1026, 0, -5));
    Message out;
    ASSERT_TRUE(PeekMessage(&out));
    EXPECT_EQ(out.message, 1025u);
    EXPECT_EQ(out.wParam, 3u);
    EXPECT_EQ(out.block, (Block{7, 8, 9, 0}));
    ASSERT_TRUE(PeekMessage(&out));
    EXPECT_EQ(out.message, 1026u);
    EXPECT_EQ(out.lParam, -5);
    // A message posted without a block comes out with an empty one.
    EXPECT_TRUE(out.block.empty());
    EXPECT_FALSE(PeekMessage(&out));
  });
}

TEST(ThreadQueueTest, FullQueueRefusesWithNotEnoughQuotaUntilOneIsTaken) {
  OnFreshThread([] {
    const ThreadId self = CurrentThreadId();
    for (std::size_t i = 0; i < kDefaultQueueCapacity; ++i) {
      ASSERT_TRUE(PostThreadMessage(self, 1025, i, 0)) << "post " << i;
    }
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(self, 1025, 0, 0));
    EXPECT_EQ(GetLastError(), kErrorNotEnoughQuota);
    EXPECT_EQ(LastOsError().call, "PostThreadMessage");
    EXPECT_EQ(LastOsError().text, LastErrorText(kErrorNotEnoughQuota));
    // QueueRefusals counts the refused posts for this thread; so far there is exactly one.
    EXPECT_EQ(QueueRefusals(self), 1u);
    Message out;
    ASSERT_TRUE(PeekMessage(&out));
    EXPECT_EQ(out.wParam, 0u) << "the oldest message comes first";
    // Taking one message frees one slot, so the same post now succeeds.
    EXPECT_TRUE(PostThreadMessage(self, 1025, 0, 0));
  });
}

TEST(ThreadQueueTest, PostToAThreadWithoutQueueFails) {
  SetLastError(0);
  // Posting to an id that has no queue behind it fails with kErrorInvalidThreadId, and the call
  // name and text are recorded.
  EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, 1025, 0, 0));
  EXPECT_EQ(GetLastError(), kErrorInvalidThreadId);
  EXPECT_EQ(LastOsError().call, "PostThreadMessage");
  EXPECT_EQ(LastOsError().text, LastErrorText(kErrorInvalidThreadId));
  EXPECT_FALSE(LastOsError().text.empty());
}

// The failure kept beside the code belongs to that code: a later code set
// alone is told by its own words, and success by none.
TEST(LastErrorTest, TheReasonKeptBesideTheCodeGoesWithIt) {
  // The OsError passed along with the code is what LastOsError returns until the code is set
  // again.
  SetLastError(kErrorNotEnoughQuota, OsError{1816, "somecall", "its words"});
  EXPECT_EQ(LastOsError().call, "somecall");
  EXPECT_EQ(LastOsError().text, "its words");
  // A code set on its own gets an empty call name, its own number and the LastErrorText for that
  // code.
  SetLastError(kErrorInvalidHandle);
  EXPECT_EQ(LastOsError().call, "");
  EXPECT_EQ(LastOsError().number, static_cast<int>(kErrorInvalidHandle));
  EXPECT_EQ(LastOsError().text, LastErrorText(kErrorInvalidHandle));
  SetLastError(kErrorSuccess);
  // Setting success clears the record, so LastOsError tests false.
  EXPECT_FALSE(LastOsError());
}

TEST(ThreadQueueTest, MsgWaitWakesOnPostFromAnotherThreadOrOnEvent) {
  OnFreshThread([] {
    auto event = Event::Create(false);
    ASSERT_TRUE(event);
    const Waitable items[] = {event->AsWaitable()};
    // A zero timeout only polls: there is no event and no message yet.
    EXPECT_EQ(MsgWaitForMultipleObjects(items, 0), kWaitTimeout);

    const ThreadId self = CurrentThreadId();
    std::thread poster([self] { PostThreadMessage(self, 1025, 0, 0); });
    // With one event at index 0, a queued message is reported as index 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(items, kGenerousMs), 1);
    poster.join();
    Message out;
    ASSERT_TRUE(PeekMessage(&out));
    // Taking the message empties the queue, so the wait no longer reports it.
    EXPECT_EQ(MsgWaitForMultipleObjects(items, 0), kWaitTimeout) << "the queue is empty again";

    event->Set();
    EXPECT_EQ(MsgWaitForMultipleObjects(items, kGenerousMs), 0);
  });
}

// A thread body that collects what it is posted until it sees message 2.
class CollectingThread : public Thread {
 public:
  // Joining in the destructor keeps the body from outliving the fields it writes.
  ~CollectingThread() override { Join(); }
  std::vector<std::uintptr_t> seen;
  std::atomic<bool> body_ran{false};

 protected:
  // The body takes messages until the queue is empty, then waits with no objects and no timeout,
  // which only a new post can end. Message 2 ends the body; every other message has its wParam
  // recorded.
  void Execute() override {
    body_ran = true;
    for (;;) {
      Message m;
      if (!PeekMessage(&m)) {
        MsgWaitForMultipleObjects({}, kInfinite);
        continue;
      }
      if (m.message == 2) {
        return;
      }
      seen.push_back(m.wParam);
    }
  }
};

TEST(ThreadTest, QueueTakesPostsBeforeTheBodyRunsAndRefusesAfterItEnds) {
  CollectingThread thread;
  ASSERT_TRUE(thread.Create());
  ASSERT_TRUE(PostThreadMessage(thread.Id(), 1, 10, 0));
  ASSERT_TRUE(PostThreadMessage(thread.Id(), 1, 11, 0));
  ASSERT_TRUE(PostThreadMessage(thread.Id(), 2, 0, 0));
  // Create leaves the thread suspended: the three posts above were accepted before the body ran.
  EXPECT_FALSE(thread.body_ran.load()) << "created suspended";
  thread.Resume();
  ASSERT_TRUE(thread.WaitFor(kGenerousMs));
  EXPECT_EQ(thread.seen, (std::vector<std::uintptr_t>{10, 11}));
  SetLastError(0);
  // Once the body has returned, the thread's queue is gone, so posts fail with
  // kErrorInvalidThreadId.
  EXPECT_FALSE(PostThreadMessage(thread.Id(), 1, 12, 0));
  EXPECT_EQ(GetLastError(), kErrorInvalidThreadId);
}

TEST(ThreadTest, NeverResumedThreadEndsWithoutRunningItsBody) {
  auto thread = std::make_unique<CollectingThread>();
  ASSERT_TRUE(thread->Create());
  // A thread that was never resumed does not finish within 20 ms; Join then ends it without
  // running the body.
  EXPECT_FALSE(thread->WaitFor(20));
  thread->Join();
  EXPECT_FALSE(thread->body_ran.load());
}

TEST(ThreadTest, SmallerCapacityAppliesToTheThreadsQueue) {
  CollectingThread thread;
  // The capacity is set before Create, and it limits this queue to two messages, so the third post
  // is refused.
  thread.SetQueueCapacity(2);
  ASSERT_TRUE(thread.Create());
  EXPECT_TRUE(PostThreadMessage(thread.Id(), 1, 1, 0));
  EXPECT_TRUE(PostThreadMessage(thread.Id(), 1, 2, 0));
  EXPECT_FALSE(PostThreadMessage(thread.Id(), 1, 3, 0));
  EXPECT_EQ(GetLastError(), kErrorNotEnoughQuota);
  EXPECT_EQ(QueueRefusals(thread.Id()), 1u);
  thread.Resume();
  // The body may not yet have taken 1 and 2 when Resume returns, so the post is retried until a
  // slot frees up.
  while (!PostThreadMessage(thread.Id(), 2, 0, 0)) {
    ASSERT_EQ(GetLastError(), kErrorNotEnoughQuota);
    std::this_thread::yield();
  }
  ASSERT_TRUE(thread.WaitFor(kGenerousMs));
  EXPECT_EQ(thread.seen, (std::vector<std::uintptr_t>{1, 2}));
}

}  // namespace
}  // namespace lcdpic::platform
