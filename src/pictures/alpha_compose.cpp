/*
 * Blends one row over a background colour. A three-channel row is copied whole; each four-channel
 * pixel is handled on its own.
 */
#include "pictures/alpha_compose.h"

#include <cstring>

namespace lcdpic::pictures {

void ComposeRow(const std::uint8_t* row, int channels, int width, TRgb background, std::uint8_t* out) {
  if (channels == 3) {
    std::memcpy(out, row, static_cast<std::size_t>(width) * 3);
    return;
  }
  // The background is held in the row's blue, green, red order so that a fully transparent pixel
  // is a plain three-byte copy.
  const std::uint8_t back[3] = {background.Blue, background.Green, background.Red};
  for (int x = 0; x < width; ++x, row += 4, out += 3) {
    const unsigned alpha = row[3];
    // Most pixels of a picture with transparency are fully one or the other.
    if (alpha == 255) {
      std::memcpy(out, row, 3);
      continue;
    }
    if (alpha == 0) {
      std::memcpy(out, back, 3);
      continue;
    }
    // For example, blue 255 at alpha 128 over a background blue of 0 gives Div255(32640), which is
    // 128.
    const unsigned rest = 255 - alpha;
    out[0] = Div255(row[0] * alpha + background.Blue * rest);
    out[1] = Div255(row[1] * alpha + background.Green * rest);
    out[2] = Div255(row[2] * alpha + background.Red * rest);
  }
}

}  // namespace lcdpic::pictures
