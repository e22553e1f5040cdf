#include "pictures/payload_packing.h"

#include <algorithm>
#include <array>

// Packing is the bulk of a picture entry's load time. The row kernels below
// keep the picture row and the payload apart (__restrict) so the compiler can
// vectorise them (this file is built with -O3), and on x86-64 each kernel is
// also built for newer instruction sets, the best one picked when the
// program starts: the baseline instruction set has no byte shuffles.
// ThreadSanitizer builds go without: the choosing runs before its runtime
// is up and crashes the program.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(LCDPIC_NO_TARGET_CLONES)
#define LCDPIC_ROW_KERNEL __attribute__((target_clones("default", "arch=x86-64-v2", "avx2")))
#else
#define LCDPIC_ROW_KERNEL
#endif

namespace lcdpic::pictures {
namespace {

template <int kBytesPerPixel>
inline void PackRow(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* pixel = row + kBytesPerPixel * x;
    const std::uint16_t value = Rgb565(pixel[2], pixel[1], pixel[0]);
    out[2 * x] = static_cast<std::uint8_t>(value >> 8);
    out[2 * x + 1] = static_cast<std::uint8_t>(value);
  }
}

// The clones: each inlines PackRow and so gets it built for its own target.
LCDPIC_ROW_KERNEL
void PackRow24(const std::uint8_t* row, std::uint8_t* out, int width) { PackRow<3>(row, out, width); }

LCDPIC_ROW_KERNEL
void PackRow32(const std::uint8_t* row, std::uint8_t* out, int width) { PackRow<4>(row, out, width); }

LCDPIC_ROW_KERNEL
void SwapRow16(const std::uint8_t* __restrict row, std::uint8_t* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    out[2 * x] = row[2 * x + 1];
    out[2 * x + 1] = row[2 * x];
  }
}

// The row's address is fetched once, then its pixels are walked in order.
template <void (*kPackRow)(const std::uint8_t*, std::uint8_t*, int)>
void PackRows(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 2;
  for (int y = 0; y < bitmap.Height(); ++y) {
    kPackRow(bitmap.ScanLine(y), payload.data() + static_cast<std::size_t>(y) * rowBytes, bitmap.Width());
  }
}

}  // namespace

void PackBgr24(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) { PackRows<PackRow24>(bitmap, payload); }

void PackBgr32(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) { PackRows<PackRow32>(bitmap, payload); }

void AppendBgr24Row(const TBitmap& bitmap, int y, std::vector<std::uint8_t>& payload) {
  // Reserved whole on the first row, so no later row moves what is built.
  payload.reserve(static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()) * 2);
  // Packed a stretch at a time into a buffer that stays in the nearest cache,
  // then appended: the payload's own memory is written once.
  constexpr int kStretch = 512;
  std::array<std::uint8_t, 2 * kStretch> packed;
  const std::uint8_t* row = bitmap.ScanLine(y);
  for (int x = 0; x < bitmap.Width(); x += kStretch) {
    const int count = std::min(kStretch, bitmap.Width() - x);
    PackRow24(row + 3 * static_cast<std::size_t>(x), packed.data(), count);
    payload.insert(payload.end(), packed.data(), packed.data() + 2 * count);
  }
}

void PackWords565(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) { PackRows<SwapRow16>(bitmap, payload); }

bool HasRgb565Masks(const TPixelFormat& format) {
  return format.BitsPerPixel == 16 && format.RedMask == kRgb565RedMask && format.GreenMask == kRgb565GreenMask &&
         format.BlueMask == kRgb565BlueMask;
}

}  // namespace lcdpic::pictures
