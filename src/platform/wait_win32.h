// Internal to the Windows platform backend: the handles of a wait as the
// system takes them. A null handle stands for something that is never ready
// (a write without an abort event), which the system would refuse, so it is
// left out and the indexes mapped back.
#pragma once

#include <span>
#include <vector>

#include "platform/wait.h"
#include "platform/windows_api.h"

namespace lcdpic::platform::detail {

struct PresentHandles {
  explicit PresentHandles(std::span<const Waitable> items);

  // What a wait on these handles answered, as the wait's result: the item
  // that is ready, kWaitTimeout, or kWaitFailed with the last error set for
  // `call` (an abandoned mutex, none of ours, counts as failed).
  int Result(DWORD ready, const char* call) const;

  std::vector<HANDLE> handles;
  std::vector<int> index_of;
};

}  // namespace lcdpic::platform::detail
