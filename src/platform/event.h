// Manual-reset event: stays signalled from Set until Reset, wakes every
// waiter, and can be waited on together with a port or a message queue
// (see wait.h). Set, Reset and IsSet may be called from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os_error.h"
#include "platform/wait.h"

namespace lcdpic::platform {

class Event {
 public:
  // Creates an event, signalled when `initially_set`. Returns null on
  // failure with the last error set and *error filled when given.
  static std::unique_ptr<Event> Create(bool initially_set = false, OsError* error = nullptr);

  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;

  // Waits until signalled; false when `timeout_ms` passed first.
  bool Wait(std::uint32_t timeout_ms) const;

  Waitable AsWaitable() const;

 private:
  explicit Event(NativeHandle native) : FNative(native) {}
  NativeHandle FNative;
};

}  // namespace lcdpic::platform
