// Turning any decoded picture into plain 8-bit channels, or into the
// board's RGB565 payload straight from those channels. Works for every
// format a bitmap can hold: palettes (run-length data is expanded when
// read), 16- and 32-bit bit fields of any masks, 24 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// Blue, green, red, 0xFF per pixel; rows from the top, width x 4 bytes each,
// no padding. On a little-endian machine each pixel reads as the 32-bit
// value 0xFFRRGGBB. Palette indexes beyond the colour table give black.
std::vector<std::uint8_t> ToBgra32(const TBitmap& bitmap);

// Red, green, blue per pixel; rows from the top, width x 3 bytes each.
std::vector<std::uint8_t> ToRgb24(const TBitmap& bitmap);

// Fills a payload already sized to width x height x 2 bytes with each
// pixel's colour as RGB565, high byte first. A channel of fewer than 8 bits
// is widened to the full range first, so a 5-bit level keeps its value in
// the RGB565 word. Alpha is not looked at, as the fourth byte of a 32-bit
// picture never is.
void PackColours(const TBitmap& bitmap, std::vector<std::uint8_t>& payload);

// Row y (from the top) as blue, green, red per pixel, the order of a
// 24-bit BMP row, into width x 3 bytes at `out`: a picture of any format
// taken a row at a time, without a copy of the whole.
void ToBgr24Row(const TBitmap& bitmap, int y, std::uint8_t* out);

}  // namespace lcdpic::pictures
