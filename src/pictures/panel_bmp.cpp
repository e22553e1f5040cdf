/*
 * Writes an uncompressed 24-bit BMP of the payload as the panel shows it: the payload is expanded
 * to red, green, blue bytes, then both headers are written and the rows are copied bottom-up, each
 * reordered to blue, green, red and padded to its stride.
 */
#include "pictures/panel_bmp.h"

#include "pictures/bitmap.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {
namespace {

// The 14-byte file header and the 40-byte info header, which is also where the pixels start.
constexpr std::uint32_t kHeadersBytes = 14 + 40;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> PanelBmpBytes(const std::vector<std::uint8_t>& payload, int width, int height) {
  const std::vector<std::uint8_t> rgb = ExpandPayloadToRgb(payload);
  const std::size_t stride = TBitmap::StrideFor(width, 24);
  // For example, width 321 gives 963 pixel bytes padded to a 964-byte stride, and height 240 gives
  // 231360 bytes.
  const auto pixelBytes = static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> out;
  out.reserve(kHeadersBytes + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  // The whole file's size, then a reserved zero.
  Put32(out, kHeadersBytes + pixelBytes);
  Put32(out, 0);
  Put32(out, kHeadersBytes);
  // The info header's own size, then the picture's size.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, 24);
  // One plane of 24 bits, uncompressed.
  Put32(out, kBiRgb);
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  // Zero palette colours used and zero important.
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    // The expanded rows have no padding, so row y starts at y x width x 3.
    const std::uint8_t* pixel = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, pixel += 3) out.insert(out.end(), {pixel[2], pixel[1], pixel[0]});
    // Zero bytes up to the stride: one byte per row at width 321.
    out.resize(out.size() + stride - static_cast<std::size_t>(width) * 3, 0);
  }
  return out;
}

}  // namespace lcdpic::pictures
