// Internal to the Windows platform backend: what the thread object does to
// its thread's message queue. The queue is registered under the object's id
// when the object is made; posts made before the thread has run are kept
// and handed to the system's queue when the thread makes it (BindQueue).
#pragma once

#include <cstddef>

#include "platform/thread_queue.h"

namespace lcdpic::platform::detail {

ThreadId NextThreadId();
void RegisterThreadQueue(ThreadId id);
void SetThreadQueueCapacity(ThreadId id, std::size_t capacity);
// On the thread itself, first thing: makes its system queue, so posts go
// there from now on.
void BindThreadQueue(ThreadId id);
// On the thread itself: refuses every later post and releases what is
// queued. Also forgets the id when `forget`.
void CloseThreadQueue(ThreadId id, bool forget);

}  // namespace lcdpic::platform::detail
