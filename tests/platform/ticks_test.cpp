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

TEST(TickCountTest, SleepAdvancesTheCounterAtLeastAsFar) {
  const std::uint32_t before = GetTickCount();
  Sleep(30);
  // The counter truncates to whole milliseconds, so allow one for rounding.
  EXPECT_GE(TickDiff(GetTickCount(), before), 29u);
}

}  // namespace
}  // namespace lcdpic::platform
