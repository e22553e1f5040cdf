// Speed and estimates worked out by hand.
#include "download/transfer_pace.h"

#include <gtest/gtest.h>

namespace lcdpic::download {
namespace {

using namespace std::chrono_literals;

// Each byte costs ten bit times, so 153600 bytes at 128000 baud take 1536000 / 128000 = 12 s; a
// zero baud rate gives 0 rather than a division by zero.
TEST(LineSeconds, TenBitsPerByte) {
  struct TCase {
    const char* Name;
    std::int64_t Bytes;
    std::int32_t Baud;
    double Seconds;
  };
  const TCase cases[] = {
      {"320x240 at 128000", 153600, 128000, 12.0},
      {"800x480 at 921600", 768000, 921600, 768000.0 * 10 / 921600},
      {"nothing to send", 0, 115200, 0},
      {"no baud rate", 1000, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_DOUBLE_EQ(LineSeconds(c.Bytes, c.Baud), c.Seconds);
  }
}

// Time counts from the last Restart: 25600 bytes in 2 s is 12800 B/s, so the 128000 bytes left
// take 10 s, and after a restart at +10 s, 1024 bytes by +11 s give 1024 B/s.
TEST(TransferPace, RateAndTimeLeftFromThePicturesStart) {
  const auto start = TTransferPace::TClock::time_point{} + 100s;
  TTransferPace pace;
  pace.Restart(start);
  EXPECT_DOUBLE_EQ(pace.Seconds(start + 2500ms), 2.5);
  EXPECT_DOUBLE_EQ(pace.BytesPerSecond(25600, start + 2s), 12800);
  EXPECT_DOUBLE_EQ(pace.SecondsLeft(25600, 153600, start + 2s), 10);
  EXPECT_DOUBLE_EQ(pace.BytesPerSecond(0, start), 0) << "no time passed: no rate";
  EXPECT_DOUBLE_EQ(pace.SecondsLeft(0, 153600, start + 1s), 0) << "no rate yet: nothing promised";
  pace.Restart(start + 10s);
  EXPECT_DOUBLE_EQ(pace.BytesPerSecond(1024, start + 11s), 1024) << "a retry starts the clock again";
}

}  // namespace
}  // namespace lcdpic::download
