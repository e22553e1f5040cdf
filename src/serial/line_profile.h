// The board's serial line: the settings the comm device gives every port it
// opens, and the rate the tool starts with. The board emulator and the
// protocol read the flow control characters from here, so neither end can
// take a data byte for XON or XOFF that the other does not.
#pragma once

#include <cstdint>

namespace lcdpic::serial {

// Software flow control both ways; both limits in bytes.
inline constexpr std::uint8_t kXon = 0x11;
inline constexpr std::uint8_t kXoff = 0x13;
inline constexpr std::uint16_t kBoardXonXoffLimit = 512;

// A read completes 20 ms after the last byte, so that a reply of several
// bytes (the link test's echo) arrives as one block even through adapters
// that deliver in bursts.
inline constexpr std::uint32_t kBoardReadIntervalMs = 20;

// The rate the window, the command line and the emulator start with.
inline constexpr std::int32_t kDefaultBaudRate = 128000;

// A line that accepts no byte for this long while a write waits is stuck (a
// board that stopped reading); the wait gives up.
inline constexpr std::uint32_t kLineStallLimitMs = 2000;

// Milliseconds `bytes` take on the line at `baud`, rounded up: a character
// is 10 bits (start, 8 data, stop).
constexpr std::uint32_t LineTimeMs(std::uint64_t bytes, std::uint32_t baud) {
  const std::uint64_t rate = baud == 0 ? 1 : baud;
  return static_cast<std::uint32_t>((bytes * 10 * 1000 + rate - 1) / rate);
}

// Before a port is closed after a transfer, the bytes still in its output
// queue get the time they need at the line's rate plus this much (a USB
// adapter's own latency, a board that held the line with XOFF for a
// moment) to leave; only what is left after that is thrown away.
inline constexpr std::uint32_t kOutputLeaveMarginMs = 500;

}  // namespace lcdpic::serial
