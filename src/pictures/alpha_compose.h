// Transparency composed over a background colour, in the samples' own
// terms (no gamma): each channel becomes round((c * a + bg * (255 - a)) / 255).
#pragma once

#include <cstdint>

#include "pictures/picture_colour.h"

namespace lcdpic::pictures {

// round(value / 255) for a value from 0 to 255 * 255, without a division.
constexpr std::uint8_t Div255(unsigned value) {
  const unsigned t = value + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// One row of `width` pixels of blue, green, red (channels 3) or blue,
// green, red, alpha (channels 4) into blue, green, red.
void ComposeRow(const std::uint8_t* row, int channels, int width, TRgb background, std::uint8_t* out);

}  // namespace lcdpic::pictures
