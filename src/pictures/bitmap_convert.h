// Turning any decoded picture into plain 8-bit channels for the preview and
// for picture files written by the board emulator. Works for every format a
// bitmap can hold, including those the payload leaves at zero.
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

// Row y (from the top) as blue, green, red per pixel, the order of a
// 24-bit BMP row, into width x 3 bytes at `out`: a picture of any format
// taken a row at a time, without a copy of the whole.
void ToBgr24Row(const TBitmap& bitmap, int y, std::uint8_t* out);

}  // namespace lcdpic::pictures
