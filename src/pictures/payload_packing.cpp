#include "pictures/payload_packing.h"

#include <cstring>

namespace lcdpic::pictures {
namespace {

// The row's address is fetched once, then its pixels are walked in order.
template <int kBytesPerPixel>
void PackBgr(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  const int width = bitmap.Width();
  std::uint8_t* out = payload.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* pixel = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, pixel += kBytesPerPixel, out += 2) {
      const std::uint16_t value = Rgb565(pixel[2], pixel[1], pixel[0]);
      out[0] = static_cast<std::uint8_t>(value >> 8);
      out[1] = static_cast<std::uint8_t>(value);
    }
  }
}

}  // namespace

void PackBgr24(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  PackBgr<3>(bitmap, payload);
}

void PackBgr32(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  PackBgr<4>(bitmap, payload);
}

void CopyWords16(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 2;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(payload.data() + static_cast<std::size_t>(y) * rowBytes, bitmap.ScanLine(y), rowBytes);
  }
}

}  // namespace lcdpic::pictures
