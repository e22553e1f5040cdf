#include "pictures/dither.h"

#include <algorithm>
#include <array>

#include "pictures/payload_packing.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {
namespace {

constexpr int kMatrixSide = 8;
constexpr int kMatrixCells = kMatrixSide * kMatrixSide;

// The 8 x 8 Bayer matrix: every threshold from 0 to 63 once, each 2 x 2,
// 4 x 4 and 8 x 8 block spreading them as evenly as it can.
constexpr std::array<std::array<std::uint8_t, kMatrixSide>, kMatrixSide> kBayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// For one channel precision: the level an 8-bit value takes at each
// threshold, floor(value * top / 255 + (threshold + 0.5) / 64).
using TOrderedTable = std::array<std::array<std::uint8_t, 256>, kMatrixCells>;

TOrderedTable MakeOrderedTable(unsigned top) {
  TOrderedTable table{};
  for (unsigned threshold = 0; threshold < kMatrixCells; ++threshold) {
    for (unsigned value = 0; value < 256; ++value) {
      const unsigned level = (value * top * 2 * kMatrixCells + (2 * threshold + 1) * 255) / (255 * 2 * kMatrixCells);
      table[threshold][value] = static_cast<std::uint8_t>(std::min(level, top));
    }
  }
  return table;
}

void Put(std::vector<std::uint8_t>& payload, std::size_t pixel, unsigned red, unsigned green, unsigned blue) {
  const unsigned word = (red << 11) | (green << 5) | blue;
  payload[2 * pixel] = static_cast<std::uint8_t>(word >> 8);
  payload[2 * pixel + 1] = static_cast<std::uint8_t>(word);
}

void PackOrdered(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  static const TOrderedTable kFive = MakeOrderedTable(31);
  static const TOrderedTable kSix = MakeOrderedTable(63);
  const int width = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    const std::size_t first = static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, row += 3) {
      const int threshold = kBayer[y % kMatrixSide][x % kMatrixSide];
      Put(payload, first + x, kFive[threshold][row[2]], kSix[threshold][row[1]], kFive[threshold][row[0]]);
    }
  }
}

// One channel of the diffusion. Errors are kept in sixteenths of an 8-bit
// step, so the weights 7, 3, 5 and 1 are exact.
class TDiffusedChannel {
 public:
  TDiffusedChannel(int width, unsigned top, std::uint8_t (*expand)(unsigned))
      : FTop(top), FExpand(expand), FThis(width + 2), FNext(width + 2) {}

  // The level for the pixel at x with value `value`; its error goes on to
  // the next pixel in the walking direction (step +1 or -1) and to the row
  // below.
  unsigned Level(int x, int step, unsigned value) {
    const int index = x + 1;  // one spare cell on each side
    const int wanted = std::clamp(static_cast<int>(value) + ((FThis[index] + 8) >> 4), 0, 255);
    const unsigned level = (static_cast<unsigned>(wanted) * FTop + 127) / 255;
    const int error = wanted - FExpand(level);
    FThis[index + step] += 7 * error;
    FNext[index - step] += 3 * error;
    FNext[index] += 5 * error;
    FNext[index + step] += error;
    return level;
  }

  void NextRow() {
    std::swap(FThis, FNext);
    std::fill(FNext.begin(), FNext.end(), 0);
  }

 private:
  unsigned FTop;
  std::uint8_t (*FExpand)(unsigned);
  std::vector<int> FThis;
  std::vector<int> FNext;
};

std::uint8_t ExpandFive(unsigned level) { return Expand5(level); }
std::uint8_t ExpandSix(unsigned level) { return Expand6(level); }

void PackDiffused(const TBitmap& bitmap, std::vector<std::uint8_t>& payload) {
  const int width = bitmap.Width();
  TDiffusedChannel red(width, 31, ExpandFive);
  TDiffusedChannel green(width, 63, ExpandSix);
  TDiffusedChannel blue(width, 31, ExpandFive);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    const std::size_t first = static_cast<std::size_t>(y) * width;
    const bool rightward = y % 2 == 0;
    const int step = rightward ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = rightward ? i : width - 1 - i;
      const std::uint8_t* pixel = row + 3 * static_cast<std::size_t>(x);
      Put(payload, first + x, red.Level(x, step, pixel[2]), green.Level(x, step, pixel[1]),
          blue.Level(x, step, pixel[0]));
    }
    red.NextRow();
    green.NextRow();
    blue.NextRow();
  }
}

}  // namespace

void PackDithered(const TBitmap& bitmap, TDitherMode mode, std::vector<std::uint8_t>& payload) {
  switch (mode) {
    case TDitherMode::None:
      PackBgr24(bitmap, payload);
      return;
    case TDitherMode::Ordered:
      PackOrdered(bitmap, payload);
      return;
    case TDitherMode::Diffusion:
      PackDiffused(bitmap, payload);
      return;
  }
}

}  // namespace lcdpic::pictures
