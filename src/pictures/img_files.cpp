// Load steps of the picture entries: decode into FBitmap, then pack.
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "pictures/bitmap_convert.h"
#include "pictures/bmp_class.h"
#include "pictures/bmp_reader.h"
#include "pictures/file_info.h"
#include "pictures/file_stream.h"
#include "pictures/jpeg_dct_scale.h"
#include "pictures/jpeg_reader.h"
#include "pictures/payload_packing.h"
#include "pictures/png_reader.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {

std::string TImgFile::GetPixelSizeText() const {
  return PixelSizeText(FWidth, FHeight);
}

void TImgFile::Load() {
  TFileInfo::Load();
  FBitmap = TBitmap();
}

bool TImgFile::FitFollows(std::int32_t width, std::int32_t height) const {
  return FFit != nullptr && ChangesPicture({width, height}, *FFit);
}

void TImgFile::TakeSizeFromBitmap() {
  FWidth = FBitmap.Width();
  FHeight = FBitmap.Height();
  FPixelSize = GetPixelSizeText();
  FPayload.assign(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight) * 2, 0);
}

void TBmpFile::Load() {
  TImgFile::Load();
  std::vector<std::uint8_t> head(kBmpHeadBytes);
  head.resize(FStream->ReadAt(0, head.data(), head.size()));
  TFileStream& stream = *FStream;
  const auto fileSize = static_cast<std::uint64_t>(stream.Size());
  FStoredFormat = ReadBmpHeaders(head, fileSize).Format;
  FBitmap = ReadBmp(head, fileSize, [&stream](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return stream.ReadAt(offset, into, count);
  });
  TakeSizeFromBitmap();
  FFileType = BmpKind(FStoredFormat).Text;
  PackPayload();
}

void TBmpFile::PackPayload() { PackColours(FBitmap, FPayload); }

namespace {
// The class was chosen from the file's headers before Load read it again;
// a file changed in between, or a class forced through CreateFileInfo, must
// not let a packer walk rows of another pixel size.
void Pack(TBmpFile& entry, void (*packer)(const TBitmap&, std::vector<std::uint8_t>&)) {
  if (BmpClassFor(entry.FBitmap.Format()) != entry.Class()) {
    throw InvalidBitmapError(std::to_string(entry.FBitmap.Format().BitsPerPixel) +
                             " bits per pixel, not the pixel format its kind was chosen for");
  }
  packer(entry.FBitmap, entry.FPayload);
}

// A file prepared for the board's byte order stores each word high byte
// first. Its words are turned round to the values they stand for, as RGB565,
// so packing, fitting and the preview all see the colours the board shows,
// and the payload is the stored bytes unchanged.
TBitmap WordsAsStored(const TBitmap& bitmap) {
  TPixelFormat format = bitmap.Format();
  format.RedMask = kRgb565RedMask;
  format.GreenMask = kRgb565GreenMask;
  format.BlueMask = kRgb565BlueMask;
  TBitmap turned(bitmap.Width(), bitmap.Height(), format);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* from = bitmap.ScanLine(y);
    std::uint8_t* to = turned.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      to[2 * x] = from[2 * x + 1];
      to[2 * x + 1] = from[2 * x];
    }
  }
  return turned;
}

}  // namespace

void TBmpFile16::PackPayload() {
  if (FFit != nullptr && FFit->Options.Bmp16AsStored && FBitmap.Format().BitsPerPixel == 16) {
    FBitmap = WordsAsStored(FBitmap);
  }
  // Red and blue elsewhere than RGB565 puts them are packed from colours.
  Pack(*this, HasRgb565Masks(FBitmap.Format()) ? PackWords565 : PackColours);
}

void TBmpFile24::PackPayload() { Pack(*this, PackBgr24); }

void TBmpFile32::PackPayload() { Pack(*this, PackBgr32); }

void TJpgFile::Load() {
  TImgFile::Load();
  FFileType = "JPG文件";
  TFileStream& stream = *FStream;
  // Each row is packed the moment it is decoded, while it is still in cache;
  // the payload becomes the entry's only once the whole picture decoded.
  std::vector<std::uint8_t> payload;
  // For a panel the picture may be decoded smaller, when it is going to be
  // scaled down anyway.
  TJpegScale scale;
  if (FFit != nullptr) {
    scale = [fit = FFit](std::int32_t width, std::int32_t height) { return ChooseDctScale({width, height}, *fit); };
  }
  FBitmap = ReadJpeg(
      [&stream](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        return stream.ReadAt(offset, into, count);
      },
      [this, &payload](const TBitmap& bitmap, int y) {
        if (!FitFollows(bitmap.Width(), bitmap.Height())) AppendBgr24Row(bitmap, y, payload);
      },
      scale);
  FWidth = FBitmap.Width();
  FHeight = FBitmap.Height();
  FPixelSize = GetPixelSizeText();
  FPayload = std::move(payload);
}

void TPngFile::Load() {
  TImgFile::Load();
  FFileType = "PNG";
  TFileStream& stream = *FStream;
  std::vector<std::uint8_t> payload;
  FBitmap = ReadPng([&stream](std::uint64_t offset, std::uint8_t* into,
                              std::size_t count) { return stream.ReadAt(offset, into, count); },
                    FFit != nullptr ? FFit->Options.Background : kBlack,
                    [this, &payload](const TBitmap& bitmap, int y) {
                      if (!FitFollows(bitmap.Width(), bitmap.Height())) AppendBgr24Row(bitmap, y, payload);
                    });
  FWidth = FBitmap.Width();
  FHeight = FBitmap.Height();
  FPixelSize = GetPixelSizeText();
  FPayload = std::move(payload);
}

}  // namespace lcdpic::pictures
