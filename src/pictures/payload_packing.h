// Packing a decoded picture into the payload the board receives: two bytes
// per pixel, rows from the top, no padding.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// Red in bits 15..11, green 10..5, blue 4..0; low channel bits cut off.
constexpr std::uint16_t Rgb565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// Each function below fills a payload already sized to
// width x height x 2 bytes from a bitmap of the matching bits per pixel.

// 24-bit pixels (blue, green, red): RGB565 high byte first.
void PackBgr24(const TBitmap& bitmap, std::vector<std::uint8_t>& payload);
// 32-bit pixels (blue, green, red, ignored): RGB565 high byte first.
void PackBgr32(const TBitmap& bitmap, std::vector<std::uint8_t>& payload);
// 16-bit pixel words (stored low byte first) that are RGB565 values
// already: each word high byte first, as every other kind goes.
void PackWords565(const TBitmap& bitmap, std::vector<std::uint8_t>& payload);

// The masks under which a 16-bit word is the RGB565 value itself.
inline constexpr std::uint32_t kRgb565RedMask = 0xF800;
inline constexpr std::uint32_t kRgb565GreenMask = 0x07E0;
inline constexpr std::uint32_t kRgb565BlueMask = 0x001F;
bool HasRgb565Masks(const TPixelFormat& format);

// Builds the payload of a 24-bit picture row by row, in step with a decoder
// that hands over rows from the top: appends row y packed as PackBgr24 packs
// it. Rows must come in order, each once, starting from an empty payload;
// after the last row the payload is complete. Its bytes are written once,
// never zero-filled first.
void AppendBgr24Row(const TBitmap& bitmap, int y, std::vector<std::uint8_t>& payload);

}  // namespace lcdpic::pictures
