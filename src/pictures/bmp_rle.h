// Run-length pixel data of RLE8 and RLE4 BMP files (internal to the reader).
#pragma once

#include <cstdint>
#include <span>

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// Expands the runs into an uncompressed 8- or 4-bit bitmap (rows from the
// top, as every bitmap keeps them; the data counts rows from the bottom).
// Pixels that the data skips or never reaches keep index 0; runs that leave
// the picture are clipped; the expansion stops at the end of the data, so
// a cut file shows what it has.
void ExpandRle(std::span<const std::uint8_t> data, bool fourBits, TBitmap& bitmap);

}  // namespace lcdpic::pictures
