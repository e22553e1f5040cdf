// A thread object in the manner the serial component expects: created
// suspended, given its fields, given a priority, resumed, waited for with a
// time limit; destroying it waits until its body has ended (bodies end on
// their close event). Each object owns a message queue under its Id() from
// construction, so posts to it succeed before the body first looks at the
// queue. When the
// body returns the queue is closed: later posts fail with
// kErrorInvalidThreadId and queued blocks are released.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core_affinity.h"
#include "platform/thread_queue.h"

namespace lcdpic::platform {

enum class ThreadPriority : std::uint8_t { Normal, AboveNormal, Highest };

class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Makes the operating-system thread, held before its body. False on
  // failure with the last error set; the object can then only be destroyed.
  bool Create();

  // Best effort: raising a priority needs privileges on POSIX; a refusal is
  // not an error for the caller.
  void SetPriority(ThreadPriority priority);

  // Lets the body run.
  void Resume();

  // True once the body has ended (or was never resumed and the object is
  // being destroyed); false when `timeout_ms` passed first.
  bool WaitFor(std::uint32_t timeout_ms);
  bool Finished() const { return FFinished.load(); }

  // Waits without limit until the body has ended and the thread is gone.
  // A derived class calls it first in its destructor, since its body uses
  // the derived members.
  void Join();

  ThreadId Id() const { return FId; }

  // The cores the thread may run on (see core_affinity.h); called by the
  // thread that owns the object, like Join. False, or an empty mask, once
  // the thread has been joined or when the system refuses.
  bool SetCores(const CoreMask& mask);
  CoreMask Cores() const;

  // Capacity of this thread's queue; call before Resume.
  void SetQueueCapacity(std::size_t capacity);

 protected:
  virtual void Execute() = 0;

  // Refuses every later post to this thread and releases what is queued; a
  // body calls it before its last words when a post accepted after them
  // would never be handled.
  void CloseQueue();

 private:
  void Run();

  struct State;
  std::unique_ptr<State> FState;
  std::atomic<bool> FFinished{false};
  ThreadId FId;
};

}  // namespace lcdpic::platform
