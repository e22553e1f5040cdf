/*
 * Ticks come from the monotonic clock, so changes to wall time never move them.
 */
#include "platform/ticks.h"

#include <cerrno>
#include <ctime>

namespace lcdpic::platform {

std::uint32_t GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  // Truncating the 64-bit millisecond count gives the 32-bit wrap.
  return static_cast<std::uint32_t>(ms);
}

void Sleep(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // After a signal interrupts the sleep, it resumes with the time still left.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace lcdpic::platform
