// RGB565 back to 8 bits per channel, as the board's panel shows a payload:
// each channel's top bits are repeated into its low ones, so the smallest
// value stays 0 and the largest becomes 255.
#pragma once

#include <cstdint>
#include <vector>

namespace lcdpic::pictures {

// A 5-bit (red, blue) or 6-bit (green) level as 8 bits.
constexpr std::uint8_t Expand5(unsigned level) { return static_cast<std::uint8_t>((level << 3) | (level >> 2)); }
constexpr std::uint8_t Expand6(unsigned level) { return static_cast<std::uint8_t>((level << 2) | (level >> 4)); }

// A payload (RGB565 words, high byte first) as red, green, blue per pixel.
std::vector<std::uint8_t> ExpandPayloadToRgb(const std::vector<std::uint8_t>& payload);

}  // namespace lcdpic::pictures
