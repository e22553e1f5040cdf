/*
 * Sizes a zeroed pixel block of stride times height bytes. The stride rounds each row's bits up to
 * whole 32-bit words.
 */
#include "pictures/bitmap.h"

#include <utility>

namespace lcdpic::pictures {

std::size_t TBitmap::StrideFor(int width, int bitsPerPixel) {
  const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
  // For example, 3 pixels at 24 bits make 72 bits, which round up to three words, or 12 bytes.
  return ((bits + 31) / 32) * 4;
}

TBitmap::TBitmap(int width, int height, const TPixelFormat& format, std::vector<TRgbQuad> palette,
                 TRowOrder order)
    : FWidth(width),
      FHeight(height),
      FFormat(format),
      FPalette(std::move(palette)),
      FStride(StrideFor(width, format.BitsPerPixel)),
      FOrder(order),
      FPixels(FStride * static_cast<std::size_t>(height)) {}

}  // namespace lcdpic::pictures
