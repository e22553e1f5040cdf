// How fast a download goes and how long it will take: the rate and time
// left of the picture being sent, measured from its start, and the time a
// payload needs on the line at a baud rate. The command line shows these;
// the clock is passed in so that the arithmetic can be checked exactly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace lcdpic::download {

// A byte on the board's line is a start bit, 8 data bits and a stop bit.
inline constexpr int kLineBitsPerByte = 10;

// Seconds the line needs for `bytes` at `baud` (0 when baud is not positive).
double LineSeconds(std::int64_t bytes, std::int32_t baud);

// A rate as the operator reads it: "91.2 kB/s" (kilobytes of 1000).
std::string RateText(double bytesPerSecond);

class TTransferPace {
 public:
  using TClock = std::chrono::steady_clock;

  void Restart(TClock::time_point now) { FStart = now; }
  double Seconds(TClock::time_point now) const;
  // 0 until some time has passed.
  double BytesPerSecond(std::int32_t sent, TClock::time_point now) const;
  // At the rate so far; 0 while the rate is not known yet.
  double SecondsLeft(std::int32_t sent, std::int32_t total, TClock::time_point now) const;

 private:
  TClock::time_point FStart{};
};

}  // namespace lcdpic::download
