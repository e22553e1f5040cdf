#include "pictures/bmp_rle.h"

#include <algorithm>

namespace lcdpic::pictures {
namespace {

// Writes pixels left to right from a position counted from the bottom row,
// dropping those outside the picture.
class TRleCursor {
 public:
  TRleCursor(TBitmap& bitmap, bool fourBits) : FBitmap(bitmap), FFourBits(fourBits) {}

  bool Done() const { return FRow >= FBitmap.Height(); }

  void Put(std::uint8_t index) {
    if (FX >= FBitmap.Width()) return;
    std::uint8_t* row = FBitmap.ScanLine(FBitmap.Height() - 1 - FRow);
    if (FFourBits) {
      std::uint8_t& b = row[FX / 2];
      b = (FX % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | (index << 4))
                        : static_cast<std::uint8_t>((b & 0xF0) | (index & 0x0F));
    } else {
      row[FX] = index;
    }
    ++FX;
  }

  void NextLine() {
    FX = 0;
    ++FRow;
  }

  void Move(int dx, int dy) {
    FX = std::min(FX + dx, FBitmap.Width());
    FRow = std::min(FRow + dy, FBitmap.Height());
  }

 private:
  TBitmap& FBitmap;
  bool FFourBits;
  int FX = 0;
  int FRow = 0;  // from the bottom
};

std::uint8_t IndexAt(std::uint8_t value, int k, bool fourBits) {
  if (!fourBits) return value;
  return (k % 2 == 0) ? static_cast<std::uint8_t>(value >> 4) : static_cast<std::uint8_t>(value & 0x0F);
}

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

}  // namespace

void ExpandRle(std::span<const std::uint8_t> data, bool fourBits, TBitmap& bitmap) {
  TRleCursor cursor(bitmap, fourBits);
  std::size_t i = 0;
  const std::size_t n = data.size();
  // Every pass consumes at least two bytes, so cut or hostile data ends.
  while (i + 1 < n && !cursor.Done()) {
    const std::uint8_t count = data[i];
    const std::uint8_t value = data[i + 1];
    i += 2;
    if (count != kEscape) {
      for (int k = 0; k < count; ++k) cursor.Put(IndexAt(value, k, fourBits));
      continue;
    }
    if (value == kEndOfLine) {
      cursor.NextLine();
    } else if (value == kEndOfBitmap) {
      return;
    } else if (value == kDelta) {
      if (i + 1 >= n) return;
      cursor.Move(data[i], data[i + 1]);
      i += 2;
    } else {
      // Absolute run: 'value' pixels stored as they are, padded to 16 bits.
      const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
      if (i + bytes > n) return;
      for (int k = 0; k < value; ++k) {
        const std::uint8_t b = data[i + (fourBits ? k / 2 : k)];
        cursor.Put(IndexAt(b, k, fourBits));
      }
      i += (bytes + 1) & ~std::size_t{1};
    }
  }
}

}  // namespace lcdpic::pictures
