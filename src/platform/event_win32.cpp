// Events are the system's manual-reset events.
#include "platform/event.h"

#include "platform/os_error_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

std::unique_ptr<Event> Event::Create(bool initially_set, OsError* error) {
  // The TRUE second argument makes the event manual-reset, so a successful wait never clears it.
  HANDLE handle = CreateEventW(nullptr, TRUE, initially_set ? TRUE : FALSE, nullptr);
  if (handle == nullptr) {
    // The error is filled in only when a place for it is given; otherwise only the system's last
    // error is left.
    if (error != nullptr) *error = CaptureLastError("CreateEvent");
    return nullptr;
  }
  return std::unique_ptr<Event>(new Event(handle));
}

Event::~Event() { CloseHandle(FNative); }

void Event::Set() { SetEvent(FNative); }

void Event::Reset() { ResetEvent(FNative); }

// A zero timeout tests the state without blocking, and on a manual-reset event it leaves that
// state as it was.
bool Event::IsSet() const { return Wait(0); }

bool Event::Wait(std::uint32_t timeout_ms) const {
  return WaitForSingleObject(FNative, timeout_ms) == WAIT_OBJECT_0;
}

Waitable Event::AsWaitable() const { return Waitable{FNative}; }

}  // namespace lcdpic::platform
