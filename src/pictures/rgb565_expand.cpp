/*
 * Reads the payload as two-byte high-first words and widens each word's 5, 6 and 5 bits into red,
 * green and blue; an odd last byte is dropped.
 */
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {

std::vector<std::uint8_t> ExpandPayloadToRgb(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(payload.size() / 2 * 3);
  for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
    // Word 0xF800 gives red 31, which becomes 255, and green and blue 0.
    const unsigned word = (static_cast<unsigned>(payload[i]) << 8) | payload[i + 1];
    rgb.push_back(Expand5((word >> 11) & 0x1F));
    rgb.push_back(Expand6((word >> 5) & 0x3F));
    rgb.push_back(Expand5(word & 0x1F));
  }
  return rgb;
}

}  // namespace lcdpic::pictures
