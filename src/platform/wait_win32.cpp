// Waits are the system's WaitForMultipleObjects, on the handles present
// (see wait_win32.h).
#include "platform/wait.h"

#include "platform/last_error.h"
#include "platform/os_error_win32.h"
#include "platform/wait_win32.h"

namespace lcdpic::platform {

namespace detail {

// Keeps only non-null handles and records each one's index among the items, so items {null, A}
// give handles {A} and index_of {1}.
PresentHandles::PresentHandles(std::span<const Waitable> items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].handle != nullptr) {
      handles.push_back(items[i].handle);
      index_of.push_back(static_cast<int>(i));
    }
  }
}

// A ready answer is mapped back to the caller's index through index_of. WAIT_FAILED keeps the
// system's error, while any other answer, such as an abandoned mutex, is reported as an invalid
// handle.
int PresentHandles::Result(DWORD ready, const char* call) const {
  if (ready == WAIT_TIMEOUT) return kWaitTimeout;
  if (ready >= WAIT_OBJECT_0 && ready < WAIT_OBJECT_0 + handles.size()) {
    return index_of[ready - WAIT_OBJECT_0];
  }
  if (ready == WAIT_FAILED) {
    (void)KeepLastError(call);
  } else {
    (void)Refuse(kErrorInvalidHandle, call);
  }
  return kWaitFailed;
}

}  // namespace detail

int WaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms) {
  const detail::PresentHandles present(items);
  if (present.handles.size() > MAXIMUM_WAIT_OBJECTS) {
    (void)Refuse(kErrorInvalidParameter, "WaitForMultipleObjects");
    return kWaitFailed;
  }
  // With no handle present the system call would be refused, so the wait just sleeps out the
  // timeout and reports a timeout; with kInfinite it never returns.
  if (present.handles.empty()) {
    ::Sleep(timeout_ms);
    return kWaitTimeout;
  }
  const DWORD ready = ::WaitForMultipleObjects(static_cast<DWORD>(present.handles.size()),
                                               present.handles.data(), FALSE, timeout_ms);
  return present.Result(ready, "WaitForMultipleObjects");
}

}  // namespace lcdpic::platform
