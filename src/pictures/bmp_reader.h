// Reading BMP files (device-independent bitmaps) written by us.
//
// Accepted: the "BM" file header; the 12-byte core header (widened) and info
// headers of 40 bytes and longer; 1, 2, 4, 8, 16, 24 and 32 bits per pixel;
// uncompressed, RLE8, RLE4 and bit-field pixels; colour tables; rows stored
// bottom-up or top-down. Anything else, and any header whose sizes do not fit
// the file, is "Bitmap image is not valid", found before pixel memory is
// allocated, with the field or the part of the file that is wrong as the
// error's detail ("bad size field: width 0, height 5").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/bitmap.h"
#include "pictures/read_at.h"

namespace lcdpic::pictures {

// What the headers say, checked against the file's size.
struct TBmpHeaders {
  int Width = 0;   // pixels
  int Height = 0;  // pixels, always positive
  bool TopDown = false;
  // As stored: Compression may be RLE here, and for 16 and 32 bits the masks
  // are the effective ones.
  TPixelFormat Format;
  std::vector<TRgbQuad> Palette;
  std::size_t PixelOffset = 0;  // where the pixel data starts in the file
};

// How much of the start of a file ReadBmpHeaders can need: file header,
// the longest info header we read, masks and a 256-entry colour table.
inline constexpr std::size_t kBmpHeadBytes = 14 + 124 + 12 + 256 * 4;

// head: the first bytes of the file (at least kBmpHeadBytes, or all of a
// shorter file); fileSize: the whole file's length. Throws TLoadError.
TBmpHeaders ReadBmpHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// The file decoded from its first bytes (as for ReadBmpHeaders) and the
// rest read through readAt, straight into the bitmap where the file stores
// plain rows. Run-length pixels are expanded into 8 or 4 bits per pixel,
// uncompressed. Throws TLoadError.
TBitmap ReadBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize, const TReadAt& readAt);
// The same for a file held in memory.
TBitmap ReadBmp(std::span<const std::uint8_t> file);

}  // namespace lcdpic::pictures
