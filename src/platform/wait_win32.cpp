// Waits are the system's WaitForMultipleObjects. A null handle stands for
// something that is never ready (a write without an abort event), which the
// system would refuse, so it is left out of the call and the indexes mapped
// back.
#include "platform/wait.h"

#include <vector>

#include "platform/last_error.h"
#include "platform/os_error_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

int WaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms) {
  std::vector<HANDLE> handles;
  std::vector<int> index_of;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].handle != nullptr) {
      handles.push_back(items[i].handle);
      index_of.push_back(static_cast<int>(i));
    }
  }
  if (handles.size() > MAXIMUM_WAIT_OBJECTS) {
    (void)Refuse(kErrorInvalidParameter, "WaitForMultipleObjects");
    return kWaitFailed;
  }
  if (handles.empty()) {
    ::Sleep(timeout_ms);
    return kWaitTimeout;
  }
  const DWORD ready = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                               FALSE, timeout_ms);
  if (ready == WAIT_TIMEOUT) {
    return kWaitTimeout;
  }
  if (ready >= WAIT_OBJECT_0 && ready < WAIT_OBJECT_0 + handles.size()) {
    return index_of[ready - WAIT_OBJECT_0];
  }
  if (ready == WAIT_FAILED) {
    (void)KeepLastError("WaitForMultipleObjects");
    return kWaitFailed;
  }
  (void)Refuse(kErrorInvalidHandle, "WaitForMultipleObjects");  // an abandoned mutex: none of ours
  return kWaitFailed;
}

}  // namespace lcdpic::platform
