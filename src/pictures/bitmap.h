// Our own device-independent bitmap: the decoded picture of an entry, kept in
// the file's own pixel format so the packers can read it directly and the
// preview can still show formats that have no packer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lcdpic::pictures {

// Compression codes as BMP headers store them.
enum TCompression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitFields = 3,
};

// A colour-table entry in the order a BMP file stores it.
struct TRgbQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  bool operator==(const TRgbQuad&) const = default;
};

// How the pixels of the rows are laid out. For 16 and 32 bits the masks are
// always the effective ones (the defaults when the file gave none), and
// Compression tells whether the file gave them. Run-length pictures are
// expanded when read, so a bitmap's compression is never RLE.
struct TPixelFormat {
  int BitsPerPixel = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t RedMask = 0;
  std::uint32_t GreenMask = 0;
  std::uint32_t BlueMask = 0;
  std::uint32_t AlphaMask = 0;
  bool operator==(const TPixelFormat&) const = default;
};

// How the rows lie in memory. A bottom-up bitmap holds a bottom-up BMP file's
// pixel data as one block, read straight from the file; ScanLine hides the
// difference.
enum class TRowOrder { TopDown, BottomUp };

class TBitmap {
 public:
  TBitmap() = default;
  // All pixels zero. Width and height must be positive and their product
  // reasonable: callers check sizes against what they read before asking.
  TBitmap(int width, int height, const TPixelFormat& format,
          std::vector<TRgbQuad> palette = {}, TRowOrder order = TRowOrder::TopDown);

  bool Empty() const { return FPixels.empty(); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  const TPixelFormat& Format() const { return FFormat; }
  const std::vector<TRgbQuad>& Palette() const { return FPalette; }
  // Bytes from one row to the next: the pixel bytes rounded up to 4, as in a
  // BMP file, so a stored row copies in one piece.
  std::size_t Stride() const { return FStride; }

  // Row y counted from the top of the picture.
  std::uint8_t* ScanLine(int y) { return FPixels.data() + RowOffset(y); }
  const std::uint8_t* ScanLine(int y) const { return FPixels.data() + RowOffset(y); }

  // All rows as one block in their memory order, for filling in one piece.
  std::uint8_t* Bits() { return FPixels.data(); }
  std::size_t BitsSize() const { return FPixels.size(); }

  static std::size_t StrideFor(int width, int bitsPerPixel);

 private:
  std::size_t RowOffset(int y) const {
    const int row = FOrder == TRowOrder::TopDown ? y : FHeight - 1 - y;
    return static_cast<std::size_t>(row) * FStride;
  }

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FFormat;
  std::vector<TRgbQuad> FPalette;
  std::size_t FStride = 0;
  TRowOrder FOrder = TRowOrder::TopDown;
  std::vector<std::uint8_t> FPixels;
};

}  // namespace lcdpic::pictures
