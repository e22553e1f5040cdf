/*
 * Walks each row of a bitmap through ForEachPixel. It turns palette indexes, 24-bit triples or
 * masked words into 8-bit red, green and blue and hands each colour to a callback. The public
 * functions differ only in how they write those colours out.
 */
#include "pictures/bitmap_convert.h"

#include <bit>

#include "pictures/payload_packing.h"
#include "pictures/picture_colour.h"

namespace lcdpic::pictures {
namespace {

// One colour channel described by a bit mask, widened to 8 bits so that
// the channel's full value maps to 255.
class TChannel {
 public:
  // A zero mask gets shift 0 rather than the 32 that countr_zero returns. A 32-bit mask gets
  // UINT32_MAX, which avoids a shift by 32.
  explicit TChannel(std::uint32_t mask)
      : FShift(mask == 0 ? 0 : std::countr_zero(mask)),
        FBits(std::popcount(mask)),
        FMask(mask),
        FMax(FBits >= 32 ? UINT32_MAX : (std::uint32_t{1} << FBits) - 1) {}

  std::uint8_t From(std::uint32_t pixel) const {
    if (FBits == 0) return 0;
    const std::uint32_t value = (pixel & FMask) >> FShift;
    // Channels of 8 bits or more keep only their top eight bits.
    if (FBits >= 8) return static_cast<std::uint8_t>(value >> (FBits - 8));
    // Fewer bits are scaled with rounding: a 5-bit 31 gives 255, and a 5-bit 16 gives (4080 + 15)
    // / 31 = 132.
    return static_cast<std::uint8_t>((value * 255 + FMax / 2) / FMax);
  }

 private:
  int FShift;
  int FBits;
  std::uint32_t FMask;
  std::uint32_t FMax;
};

std::uint32_t ReadLe(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  // Builds the value from the last byte down, so with two bytes p[1] is the high byte.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Walks one row, handing each pixel's colour to 'put'.
template <class Put>
void ForEachPixel(const TBitmap& bitmap, int y, Put put) {
  const TPixelFormat& format = bitmap.Format();
  const std::uint8_t* row = bitmap.ScanLine(y);
  const int width = bitmap.Width();
  const int bpp = format.BitsPerPixel;
  if (bpp <= 8) {
    const std::vector<TRgbQuad>& palette = bitmap.Palette();
    const int perByte = 8 / bpp;
    const unsigned mask = (1u << bpp) - 1;
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel sits in the byte's high bits. At 4 bits, x 0 takes shift 4 and x 1
      // takes shift 0; at 1 bit, x 0 takes shift 7.
      const int shift = 8 - bpp * (x % perByte + 1);
      const unsigned index = (row[x / perByte] >> shift) & mask;
      const TRgbQuad q = index < palette.size() ? palette[index] : TRgbQuad{};
      put(TRgb{q.Red, q.Green, q.Blue});
    }
  } else if (bpp == 24) {
    for (int x = 0; x < width; ++x) put(TRgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  } else {
    const TChannel red(format.RedMask), green(format.GreenMask), blue(format.BlueMask);
    // Each pixel is read as a little-endian word of bpp / 8 bytes.
    const int bytes = bpp / 8;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = ReadLe(row + bytes * x, bytes);
      put(TRgb{red.From(pixel), green.From(pixel), blue.From(pixel)});
    }
  }
}

}  // namespace

// Alpha is written as 0xFF for every pixel, whatever the source holds.
std::vector<std::uint8_t> ToBgra32(const TBitmap& bitmap) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 4);
  std::uint8_t* p = out.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    ForEachPixel(bitmap, y, [&p](TRgb c) {
      *p++ = c.Blue;
      *p++ = c.Green;
      *p++ = c.Red;
      *p++ = 0xFF;
    });
  }
  return out;
}

std::vector<std::uint8_t> ToRgb24(const TBitmap& bitmap) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height() * 3);
  std::uint8_t* p = out.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    ForEachPixel(bitmap, y, [&p](TRgb c) {
      *p++ = c.Red;
      *p++ = c.Green;
      *p++ = c.Blue;
    });
  }
  return out;
}

void PackColours(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  std::uint8_t* p = payload.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    ForEachPixel(bitmap, y, [&p](TRgb c) {
      const std::uint16_t word = Rgb565(c.Red, c.Green, c.Blue);
      *p++ = static_cast<std::uint8_t>(word >> 8);
      *p++ = static_cast<std::uint8_t>(word);
    });
  }
}

void ToBgr24Row(const TBitmap& bitmap, int y, std::uint8_t* out) {
  // out is captured by reference, so the lambda moves the function's own pointer along the row.
  ForEachPixel(bitmap, y, [&out](TRgb c) {
    *out++ = c.Blue;
    *out++ = c.Green;
    *out++ = c.Red;
  });
}

}  // namespace lcdpic::pictures
