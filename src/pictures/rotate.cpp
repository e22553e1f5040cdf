#include "pictures/rotate.h"

#include <cstring>
#include <utility>
#include <vector>

#include "pictures/bitmap_convert.h"

namespace lcdpic::pictures {
namespace {

bool IsTopDown24(const TBitmap& bitmap) {
  return bitmap.Format().BitsPerPixel == 24 && (bitmap.Height() < 2 || bitmap.ScanLine(1) > bitmap.ScanLine(0));
}

// Puts source row y, as blue, green, red, where the turn takes it.
void PlaceRow(const std::uint8_t* row, int y, int width, int height, int degrees, TBitmap& turned) {
  constexpr std::size_t kPixel = 3;
  switch (degrees) {
    case 0:
      std::memcpy(turned.ScanLine(y), row, kPixel * static_cast<std::size_t>(width));
      return;
    case 180: {
      std::uint8_t* out = turned.ScanLine(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        std::memcpy(out + kPixel * static_cast<std::size_t>(width - 1 - x), row + kPixel * x, kPixel);
      }
      return;
    }
    case 90: {  // pixel (x, y) goes to column height - 1 - y of row x
      const std::size_t column = kPixel * static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) std::memcpy(turned.ScanLine(x) + column, row + kPixel * x, kPixel);
      return;
    }
    default: {  // 270: pixel (x, y) goes to column y of row width - 1 - x
      const std::size_t column = kPixel * static_cast<std::size_t>(y);
      for (int x = 0; x < width; ++x) {
        std::memcpy(turned.ScanLine(width - 1 - x) + column, row + kPixel * x, kPixel);
      }
      return;
    }
  }
}

}  // namespace

TBitmap TurnedBgr24(TBitmap&& bitmap, int degrees) {
  const bool topDown24 = IsTopDown24(bitmap);
  if (topDown24 && degrees == 0) return std::move(bitmap);
  const TBitmap source = std::move(bitmap);  // freed on return, once turned
  const int width = source.Width();
  const int height = source.Height();
  const bool swaps = degrees == 90 || degrees == 270;
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap turned(swaps ? height : width, swaps ? width : height, format);
  std::vector<std::uint8_t> converted(topDown24 ? 0 : 3 * static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = source.ScanLine(y);
    if (!topDown24) {
      ToBgr24Row(source, y, converted.data());
      row = converted.data();
    }
    PlaceRow(row, y, width, height, degrees, turned);
  }
  return turned;
}

}  // namespace lcdpic::pictures
