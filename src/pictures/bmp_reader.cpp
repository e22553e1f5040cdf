#include "pictures/bmp_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "pictures/bmp_rle.h"
#include "pictures/load_error.h"
#include "pictures/picture_limits.h"

namespace lcdpic::pictures {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV2HeaderSize = 52;  // first with the colour masks inside
constexpr std::uint32_t kV3HeaderSize = 56;  // first with the alpha mask inside
constexpr std::uint32_t kV5HeaderSize = 124;
// A run-length picture may claim at most this many pixels per byte of data:
// a two-byte run gives at most 255 pixels, and a little more leaves room for
// skipped lines, while a tiny file cannot ask for a huge bitmap.
constexpr std::uint64_t kMaxRlePixelsPerByte = 256;

// Little-endian fields of a byte range whose length the caller has checked.
class TLeReader {
 public:
  explicit TLeReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  bool Has(std::size_t end) const { return end <= FBytes.size(); }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(FBytes[at] | (FBytes[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(FBytes[at]) | (static_cast<std::uint32_t>(FBytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(FBytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(FBytes[at + 3]) << 24);
  }
  std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint8_t U8(std::size_t at) const { return FBytes[at]; }

 private:
  std::span<const std::uint8_t> FBytes;
};

// A header check: what is wrong is built only when the check fails.
template <typename TDetail>
void Require(bool condition, TDetail detail) {
  if (!condition) throw InvalidBitmapError(detail());
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + " bytes"; }

bool CompressionFits(std::uint32_t compression, int bitsPerPixel) {
  switch (compression) {
    case kBiRgb:
      return true;
    case kBiRle8:
      return bitsPerPixel == 8;
    case kBiRle4:
      return bitsPerPixel == 4;
    case kBiBitFields:
      return bitsPerPixel == 16 || bitsPerPixel == 32;
    default:
      return false;
  }
}

void SetDefaultMasks(TPixelFormat& format) {
  if (format.BitsPerPixel == 16) {
    format.RedMask = 0x7C00;
    format.GreenMask = 0x03E0;
    format.BlueMask = 0x001F;
  } else if (format.BitsPerPixel == 32) {
    format.RedMask = 0x00FF0000;
    format.GreenMask = 0x0000FF00;
    format.BlueMask = 0x000000FF;
  }
}

// Reads the masks when the file gives them and returns where the colour
// table starts: right after the header, or after masks that follow a
// 40-byte header.
std::size_t ReadMasks(const TLeReader& in, std::uint32_t headerSize, TPixelFormat& format) {
  std::size_t next = kFileHeaderSize + headerSize;
  if (format.Compression != kBiBitFields) {
    SetDefaultMasks(format);
    return next;
  }
  std::size_t at = kFileHeaderSize + kInfoHeaderSize;
  if (headerSize < kV2HeaderSize) {
    at = next;
    next += 12;
  }
  Require(in.Has(at + 12), [] { return std::string("the file ends inside its colour masks"); });
  format.RedMask = in.U32(at);
  format.GreenMask = in.U32(at + 4);
  format.BlueMask = in.U32(at + 8);
  if (headerSize >= kV3HeaderSize) format.AlphaMask = in.U32(at + 12);
  return next;
}

// The table holds the count the header gives (all 2^bpp when it gives none),
// never more than 2^bpp entries are used, and none that would overlap the
// pixel data: core headers carry no count, and some writers store a short
// table.
std::vector<TRgbQuad> ReadPalette(const TLeReader& in, std::size_t at, std::size_t pixelOffset,
                                  int bitsPerPixel, std::uint32_t colorsUsed, std::size_t entrySize) {
  if (bitsPerPixel > 8) return {};
  const std::uint32_t most = 1u << bitsPerPixel;
  std::uint32_t count = (colorsUsed == 0 || colorsUsed > most) ? most : colorsUsed;
  count = static_cast<std::uint32_t>(std::min<std::size_t>(count, (pixelOffset - at) / entrySize));
  Require(in.Has(at + count * entrySize), [] { return std::string("the file ends inside its colour table"); });
  std::vector<TRgbQuad> palette(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t p = at + i * entrySize;
    palette[i] = {in.U8(p), in.U8(p + 1), in.U8(p + 2), 0};
  }
  return palette;
}

// Whether the pixel data the headers promise lies inside the file.
void CheckPixelData(const TBmpHeaders& h, std::uint64_t fileSize) {
  Require(h.PixelOffset <= fileSize, [&] {
    return "pixel data offset " + std::to_string(h.PixelOffset) + " is beyond the end of the file (" +
           Bytes(fileSize) + ")";
  });
  const auto width = static_cast<std::uint64_t>(h.Width);
  const auto height = static_cast<std::uint64_t>(h.Height);
  Require(!ExceedsPictureLimits(width, height), [&] { return PictureLimitText(width, height); });
  const std::uint64_t available = fileSize - h.PixelOffset;
  const std::uint64_t pixels = static_cast<std::uint64_t>(h.Width) * static_cast<std::uint64_t>(h.Height);
  if (h.Format.Compression == kBiRle8 || h.Format.Compression == kBiRle4) {
    Require(pixels <= kMaxRlePixelsPerByte * available, [&] {
      return "run-length data of " + Bytes(available) + " cannot hold " + std::to_string(pixels) + " pixels";
    });
    return;
  }
  // The last row may come without its padding.
  const std::uint64_t stride = TBitmap::StrideFor(h.Width, h.Format.BitsPerPixel);
  const std::uint64_t lastRow =
      (static_cast<std::uint64_t>(h.Width) * static_cast<std::uint64_t>(h.Format.BitsPerPixel) + 7) / 8;
  const std::uint64_t needed = stride * static_cast<std::uint64_t>(h.Height - 1) + lastRow;
  Require(needed <= available, [&] {
    return "the pixel rows need " + Bytes(needed) + ", the file holds " + Bytes(available) + " after offset " +
           std::to_string(h.PixelOffset);
  });
}

}  // namespace

TBmpHeaders ReadBmpHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
  const TLeReader in(head);
  Require(in.Has(kFileHeaderSize + 4),
          [&] { return "the file is " + Bytes(fileSize) + ", too short for the headers"; });
  Require(head[0] == 'B' && head[1] == 'M', [] { return std::string("the file does not start with \"BM\""); });
  const std::uint32_t headerSize = in.U32(kFileHeaderSize);

  TBmpHeaders h;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t colorsUsed = 0;
  std::size_t paletteEntry = 4;
  int planes = 0;
  if (headerSize == kCoreHeaderSize) {
    Require(in.Has(kFileHeaderSize + kCoreHeaderSize), [] { return std::string("the file ends inside its info header"); });
    width = in.U16(18);
    height = in.U16(20);
    planes = in.U16(22);
    h.Format.BitsPerPixel = in.U16(24);
    paletteEntry = 3;
  } else {
    Require(headerSize >= kInfoHeaderSize && headerSize <= kV5HeaderSize, [&] {
      return "bad info header size field: " + Bytes(headerSize) + " (12, or 40 to 124)";
    });
    Require(in.Has(kFileHeaderSize + headerSize), [] { return std::string("the file ends inside its info header"); });
    width = in.S32(18);
    height = in.S32(22);
    planes = in.U16(26);
    h.Format.BitsPerPixel = in.U16(28);
    h.Format.Compression = in.U32(30);
    colorsUsed = in.U32(46);
  }
  Require(planes == 1, [&] { return "bad planes field: " + std::to_string(planes) + ", not 1"; });
  Require(width > 0 && height != 0 && height != INT32_MIN, [&] {
    return "bad size field: width " + std::to_string(width) + ", height " + std::to_string(height);
  });
  const int bpp = h.Format.BitsPerPixel;
  Require(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32,
          [&] { return "unsupported bits per pixel: " + std::to_string(bpp); });
  Require(CompressionFits(h.Format.Compression, bpp), [&] {
    return "unsupported compression " + std::to_string(h.Format.Compression) + " at " + std::to_string(bpp) +
           " bits per pixel";
  });
  h.Width = width;
  h.Height = height < 0 ? -height : height;
  h.TopDown = height < 0;
  const bool runLength = h.Format.Compression == kBiRle8 || h.Format.Compression == kBiRle4;
  // Runs count rows from the bottom.
  Require(!(runLength && h.TopDown), [] { return std::string("run-length pixels stored top-down"); });

  const std::size_t paletteAt = ReadMasks(in, headerSize, h.Format);
  h.PixelOffset = in.U32(10);
  Require(h.PixelOffset >= paletteAt, [&] {
    return "pixel data offset " + std::to_string(h.PixelOffset) + " lies inside the headers, which end at " +
           std::to_string(paletteAt);
  });
  h.Palette = ReadPalette(in, paletteAt, h.PixelOffset, bpp, colorsUsed, paletteEntry);
  CheckPixelData(h, fileSize);
  return h;
}

namespace {

// The most run-length data a picture of this size can use: a run of one
// pixel takes two bytes and a move of one pixel four, each row ends with a
// two-byte escape and the picture with one more. Whatever a file holds
// beyond that is not read.
std::size_t MostRleBytes(int width, int height) {
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  return 4 * w * h + 2 * h + 2;
}

}  // namespace

TBitmap ReadBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize, const TReadAt& readAt) {
  const TBmpHeaders h = ReadBmpHeaders(head, fileSize);
  const std::size_t stored = static_cast<std::size_t>(fileSize - h.PixelOffset);
  TPixelFormat format = h.Format;
  if (format.Compression == kBiRle8 || format.Compression == kBiRle4) {
    format.Compression = kBiRgb;
    TBitmap bitmap(h.Width, h.Height, format, h.Palette);
    std::vector<std::uint8_t> data(std::min(stored, MostRleBytes(h.Width, h.Height)));
    data.resize(readAt(h.PixelOffset, data.data(), data.size()));
    ExpandRle(data, h.Format.Compression == kBiRle4, bitmap);
    return bitmap;
  }
  // The rows as stored are the bitmap's rows in one of its two orders; a
  // last row without padding, or a file cut since its headers were read,
  // leaves zeros.
  TBitmap bitmap(h.Width, h.Height, format, h.Palette, h.TopDown ? TRowOrder::TopDown : TRowOrder::BottomUp);
  readAt(h.PixelOffset, bitmap.Bits(), std::min(bitmap.BitsSize(), stored));
  return bitmap;
}

TBitmap ReadBmp(std::span<const std::uint8_t> file) {
  return ReadBmp(file, file.size(), [file](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, file.size() - offset);
    std::memcpy(into, file.data() + offset, n);
    return n;
  });
}

}  // namespace lcdpic::pictures
