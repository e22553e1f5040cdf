// Decoding PNG files with libpng: every colour type and depth, interlaced or
// not, into a 24-bit picture (blue, green, red per pixel, like a 24-bit BMP
// row). Alpha, from an alpha channel or a tRNS chunk, is composed over a
// background colour; 16-bit samples are scaled to 8 bits with rounding.
// The file's gamma is not applied: the samples are taken as the panel's.
#pragma once

#include <cstdint>
#include <functional>

#include "pictures/bitmap.h"
#include "pictures/picture_colour.h"
#include "pictures/read_at.h"

namespace lcdpic::pictures {

// Sees row y of the bitmap, counted from the top, once it is complete:
// rows come in order, each once (for an interlaced file only after the last
// pass). A throw from it ends the decode and goes on to ReadPng's caller.
using TPngRowDone = std::function<void(const TBitmap& bitmap, int y)>;

// Throws TLoadError("PNG error: <libpng's message>") when libpng refuses the
// data, when the file ends early ("PNG error: file ends early") or when the
// picture exceeds the picture limits (picture_limits.h), checked before any
// pixel memory is allocated. A read error from readAt goes on unchanged.
TBitmap ReadPng(const TReadAt& readAt, TRgb background, const TPngRowDone& rowDone);

struct TPngSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The size from the header chunk alone, refused as ReadPng would refuse it.
TPngSize ReadPngSize(const TReadAt& readAt);

}  // namespace lcdpic::pictures
