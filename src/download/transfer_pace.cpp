/*
 * Does the arithmetic behind the command line's transfer rates, times left and line times.
 */
#include "download/transfer_pace.h"

#include <cstdio>

namespace lcdpic::download {

double LineSeconds(std::int64_t bytes, std::int32_t baud) {
  if (baud <= 0) return 0;
  // Each byte takes 10 bits on the line. For example, 258 bytes at 9600 baud take 2580 / 9600 =
  // 0.26875 s.
  return static_cast<double>(bytes) * kLineBitsPerByte / baud;
}

std::string RateText(double bytesPerSecond) {
  char text[32];
  // The rate is divided by 1000, not 1024. For example, 91234 bytes per second prints as "91.2
  // kB/s".
  std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000);
  return text;
}

double TTransferPace::Seconds(TClock::time_point now) const {
  return std::chrono::duration<double>(now - FStart).count();
}

double TTransferPace::BytesPerSecond(std::int32_t sent, TClock::time_point now) const {
  const double seconds = Seconds(now);
  // When no time has passed since Restart, this returns 0 instead of dividing by zero.
  return seconds > 0 ? sent / seconds : 0;
}

double TTransferPace::SecondsLeft(std::int32_t sent, std::int32_t total, TClock::time_point now) const {
  const double rate = BytesPerSecond(sent, now);
  // The remaining bytes are divided by the average rate since the start. For example, 500 of 2000
  // bytes sent at 250 B/s leaves 6 s.
  return rate > 0 ? (total - sent) / rate : 0;
}

}  // namespace lcdpic::download
