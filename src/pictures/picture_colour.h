// A colour of 8-bit channels, as the operator gives one ("--background
// RRGGBB"): what transparent parts of a picture and the bars around a
// fitted picture are filled with.
#pragma once

#include <cstdint>

namespace lcdpic::pictures {

struct TRgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  bool operator==(const TRgb&) const = default;
};

// Black: the colour of a cleared panel.
inline constexpr TRgb kBlack{};

}  // namespace lcdpic::pictures
