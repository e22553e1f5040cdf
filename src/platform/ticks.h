// The tick counter: milliseconds since an arbitrary start, in 32 bits, so it
// wraps about every 49.7 days. Time limits are measured as the unsigned
// difference of two ticks, which stays right across the wrap.
#pragma once

#include <cstdint>

namespace lcdpic::platform {

std::uint32_t GetTickCount();

// Milliseconds from `then` to `now`, modulo 2^32.
constexpr std::uint32_t TickDiff(std::uint32_t now, std::uint32_t then) {
  return now - then;
}

// Sleeps at least `ms` milliseconds (0 yields the processor).
void Sleep(std::uint32_t ms);

}  // namespace lcdpic::platform
