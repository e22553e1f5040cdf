// How long the platform tests wait for something that happens within
// milliseconds on a healthy machine: long enough that a loaded one never
// fails a test, short enough that a hang still ends it.
#pragma once

#include <cstdint>

namespace lcdpic::platform {

inline constexpr std::uint32_t kGenerousMs = 10000;

}  // namespace lcdpic::platform
