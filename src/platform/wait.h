// Waiting on several things at once: events, a port's hang-up, a thread's
// message queue. Every blocking wait in the serial threads goes through here
// so that it can always be woken by a close event.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace lcdpic::platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// Something a thread can wait for. On POSIX: a descriptor and the poll
// events that make it ready (0 means "only hang-up or error"). On Windows: a
// handle that is signalled when ready (a null handle is never ready).
#if defined(_WIN32)
using NativeHandle = void*;
struct Waitable {
  NativeHandle handle = nullptr;
};
#else
using NativeHandle = int;
struct Waitable {
  int fd = -1;
  short events = 0;
};
#endif

// Waits until one of `items` is ready or `timeout_ms` passes. Returns the
// index of the first ready item, kWaitTimeout or kWaitFailed (the last error
// set, LastOsError() saying which call failed and why). Retries on EINTR
// with the time left recomputed.
int WaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms);
inline int WaitForMultipleObjects(std::initializer_list<Waitable> items, std::uint32_t timeout_ms) {
  return WaitForMultipleObjects(std::span<const Waitable>(items.begin(), items.size()), timeout_ms);
}

}  // namespace lcdpic::platform
