#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace lcdpic::platform {
namespace {

struct TickCase {
  const char* name;
  std::uint32_t now;
  std::uint32_t then;
  std::uint32_t expected;
};

TEST(TickDiffTest, MeasuresAcrossTheWrap) {
  const TickCase cases[] = {
      {"plain", 1500, 500, 1000},
      {"equal", 42, 42, 0},
      {"just wrapped", 5, 0xFFFFFFFBu, 10},
      {"wrapped at zero", 0, 0xFFFFFFFFu, 1},
      {"longest", 0xFFFFFFFFu, 0, 0xFFFFFFFFu},
  };
  for (const TickCase& c : cases) {
    EXPECT_EQ(TickDiff(c.now, c.then), c.expected) << c.name;
  }
}

// The counter moves in steps of the system's clock: 1 ms on Linux, about
// 16 ms on Windows. Measured between two consecutive steps, the smallest of
// several tries: a busy machine may take the processor away between two
// reads, which makes one step look much longer than it is.
std::uint32_t CounterStep() {
  std::uint32_t step = UINT32_MAX;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::uint32_t first = GetTickCount();
    std::uint32_t second = first;
    while (second == first) second = GetTickCount();
    std::uint32_t third = second;
    while (third == second) third = GetTickCount();
    step = std::min(step, TickDiff(third, second));
  }
  return step;
}

TEST(TickCountTest, SleepAdvancesTheCounterAtLeastAsFar) {
  const std::uint32_t step = std::max<std::uint32_t>(CounterStep(), 1);
  ASSERT_LT(step, 30u);
  const std::uint32_t before = GetTickCount();
  Sleep(30);
  // The sleep may end just before the counter's next step.
  EXPECT_GE(TickDiff(GetTickCount(), before), 30u - step);
}

}  // namespace
}  // namespace lcdpic::platform
