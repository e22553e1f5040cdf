// Per-thread message queues, posted to by thread id (the writer's request
// queue). A queue holds at most kDefaultQueueCapacity messages; a post to a
// full queue fails with kErrorNotEnoughQuota, a post to a thread that has no
// queue (never existed, or has ended) with kErrorInvalidThreadId. Callers
// retry on the first.
//
// Threads made by platform::Thread get their queue when the thread object is
// created, before it runs, so posts are taken from that moment on. Any other
// thread gets one on its first call to CurrentThreadId() or PeekMessage().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/message.h"
#include "platform/os_error.h"
#include "platform/wait.h"

namespace lcdpic::platform {

using ThreadId = std::uint32_t;

inline constexpr std::size_t kDefaultQueueCapacity = 10000;

// Posts a message to the queue of thread `id`. Any thread may post. On
// failure returns false, sets the last error and releases the block.
bool PostThreadMessage(ThreadId id, Message message);
bool PostThreadMessage(ThreadId id, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, Block block = {});

// The same, with the refusal as its result rather than in the last error:
// empty when posted, else the code (kErrorNotEnoughQuota: the queue is full,
// post again later; kErrorInvalidThreadId: the thread has no queue) with
// its call and words.
OsError TryPostThreadMessage(ThreadId id, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam, Block block = {});

// Id of the calling thread (registers a queue for it on first use).
ThreadId CurrentThreadId();

// Takes the oldest message of the calling thread's queue into *out; false
// when the queue is empty.
bool PeekMessage(Message* out);

// Waits until one of `items` is ready (returns its index), the calling
// thread's queue holds a message (returns items.size()), `timeout_ms`
// passes (kWaitTimeout) or the wait fails (kWaitFailed).
int MsgWaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms);

// Capacity of the calling thread's queue; for a thread made by
// platform::Thread set it before the thread starts (Thread::SetQueueCapacity).
void SetCurrentQueueCapacity(std::size_t capacity);

// How many posts thread `id`'s queue has refused for being full since it was
// made; 0 for an unknown thread. Lets a caller see that back-pressure really
// happened.
std::size_t QueueRefusals(ThreadId id);

}  // namespace lcdpic::platform
