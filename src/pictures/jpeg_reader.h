// Decoding JPEG data with libjpeg: full size, the decoder's defaults, and a
// 24-bit result (blue, green, red per pixel, like a 24-bit BMP row); a
// grayscale picture gives equal channels.
#pragma once

#include <cstdint>
#include <functional>

#include "pictures/bitmap.h"
#include "pictures/read_at.h"

namespace lcdpic::pictures {

// Sees row y of the bitmap, counted from the top, as soon as the decoder
// has written it and before the next row is decoded: rows come in order,
// each once, while they are still in cache, so a caller can pack them then
// instead of walking the whole picture again afterwards. A throw from it
// ends the decode and goes on to ReadJpeg's caller.
using TJpegRowDone = std::function<void(const TBitmap& bitmap, int y)>;

// Reads the file through readAt a piece at a time, never whole, and no
// further than the end of the image. Throws TLoadError:
// - "JPEG error #n: " and libjpeg's own text for message n when the decoder
//   stops on bad data ("Not a JPEG file: starts with 0x42 0x4d"), and when
//   it warns that picture data is missing or corrupt ("Premature end of JPEG
//   file", "Corrupt JPEG data: ..."), which it would otherwise fill in and
//   carry on past; JERR_IMAGE_TOO_BIG's number with the size and the limits
//   when the picture exceeds the picture limits (picture_limits.h);
// - "JPEG error: more than N scans" past kMaxJpegScans;
// - a read error from readAt, unchanged.
// Rows already handed to rowDone before an error stay handed: the caller
// discards what it built from them.
TBitmap ReadJpeg(const TReadAt& readAt, const TJpegRowDone& rowDone);

// Given the picture's full size, how much smaller to decode it: 1 (full
// size), 2, 4 or 8 (libjpeg's DCT scaling).
using TJpegScale = std::function<int(std::int32_t width, std::int32_t height)>;

// The same, decoded at the scale `scale` chooses.
TBitmap ReadJpeg(const TReadAt& readAt, const TJpegRowDone& rowDone, const TJpegScale& scale);

struct TJpegSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The size a full decode of the same file would give, from its header alone:
// the file is read only up to the start of the first scan, and nothing is
// allocated for the pixels. Fails as ReadJpeg would on a file whose header
// it refuses (the same message numbers, the picture limits included); a
// read error from readAt goes on unchanged.
TJpegSize ReadJpegSize(const TReadAt& readAt);

}  // namespace lcdpic::pictures
