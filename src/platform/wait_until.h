// The one way the window's thread waits: until a condition holds or a time
// limit passes, handling its notices meanwhile (the drain of a write, an
// acknowledgement, the link test's echo, a pause). The wait sleeps on the
// wake-ups of the notification targets the thread owns, so
// a reply or the writer's idle notice ends the sleep the moment it is posted,
// not at the next tick of a clock. When a ProcessMessages hook is installed
// (the window's toolkit events, the command line's Ctrl-C), the wait also
// runs it every kHookIntervalMs, since their events come through descriptors
// this layer does not know.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/wait.h"

namespace lcdpic::platform {

// How often an installed ProcessMessages hook runs during a wait: often
// enough that the window never looks frozen and a stop is seen at once.
inline constexpr std::uint32_t kHookIntervalMs = 10;

// Handles the pending notices and tests `done`, again after every wake-up;
// true as soon as it holds, false when `timeout_ms` (kInfinite: no limit)
// passed first. A timeout of 0 handles what is pending and tests once.
// Should the sleep on the notices fail, its failure is left as the thread's
// last error (LastOsError()) and the wait goes on in plain steps of
// kHookIntervalMs, never spinning.
bool WaitUntil(const std::function<bool()>& done, std::uint32_t timeout_ms);

}  // namespace lcdpic::platform
