// Decoding JPEG data with libjpeg: full size, the decoder's defaults, and a
// 24-bit result (blue, green, red per pixel, like a 24-bit BMP row); a
// grayscale picture gives equal channels.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// Throws LoadError("JPEG error #n") with the decoder's message number when
// it stops on bad data, or with JERR_IMAGE_TOO_BIG's number when the
// picture would exceed the decode cap. Warnings are not reported: the decoder
// carries on past them as it does by default.
TBitmap ReadJpeg(std::span<const std::uint8_t> data);

}  // namespace lcdpic::pictures
