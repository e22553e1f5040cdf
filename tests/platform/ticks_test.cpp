#include "platform/ticks.h"

#include <gtest/gtest.h>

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
// 16 ms on Windows (and not always a whole step under Wine). Measuring the
// step here would be at the mercy of a busy machine taking the processor
// between two reads; the coarsest step is known.
constexpr std::uint32_t kCoarsestCounterStepMs = 16;

TEST(TickCountTest, SleepAdvancesTheCounterAtLeastAsFar) {
  const std::uint32_t before = GetTickCount();
  Sleep(30);
  // The sleep may end just before the counter's next step.
  EXPECT_GE(TickDiff(GetTickCount(), before), 30u - kCoarsestCounterStepMs);
}

}  // namespace
}  // namespace lcdpic::platform
