#include "pictures/rotate.h"

#include <cstring>

namespace lcdpic::pictures {

TBitmap Rotate(const TBitmap& bitmap, int degrees) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  const bool swaps = degrees == 90 || degrees == 270;
  TBitmap turned(swaps ? height : width, swaps ? width : height, bitmap.Format());
  for (int y = 0; y < turned.Height(); ++y) {
    std::uint8_t* out = turned.ScanLine(y);
    for (int x = 0; x < turned.Width(); ++x, out += 3) {
      // Where pixel (x, y) of the turned picture was before the turn.
      int fromX = x;
      int fromY = y;
      if (degrees == 90) {
        fromX = y;
        fromY = height - 1 - x;
      } else if (degrees == 180) {
        fromX = width - 1 - x;
        fromY = height - 1 - y;
      } else if (degrees == 270) {
        fromX = width - 1 - y;
        fromY = x;
      }
      std::memcpy(out, bitmap.ScanLine(fromY) + 3 * static_cast<std::size_t>(fromX), 3);
    }
  }
  return turned;
}

}  // namespace lcdpic::pictures
