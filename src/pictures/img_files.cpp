// Load steps of the picture entries: decode into FBitmap, then pack.
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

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

namespace {
constexpr std::uint32_t kGreenMask565 = 0x07E0;
}  // namespace

TFileClass BmpClassFor(const TPixelFormat& format) {
  switch (format.BitsPerPixel) {
    case 16:
      return (format.Compression == kBiBitFields && format.GreenMask == kGreenMask565) ? TFileClass::BmpFile16
                                                                                       : TFileClass::BmpFile;
    case 24:
      return TFileClass::BmpFile24;
    case 32:
      return format.Compression == kBiRgb ? TFileClass::BmpFile32 : TFileClass::BmpFile;
    default:
      return TFileClass::BmpFile;
  }
}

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
  FBitmap = ReadBmp(head, static_cast<std::uint64_t>(stream.Size()),
                    [&stream](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
                      return stream.ReadAt(offset, into, count);
                    });
  TakeSizeFromBitmap();
}

namespace {
// The class was chosen from the file's headers before Load read it again;
// a file changed in between, or a class forced through CreateFileInfo, must
// not let a packer walk rows of another pixel size.
void Pack(TImgFile& entry, const char* kind, void (*packer)(const TBitmap&, std::vector<std::uint8_t>&)) {
  entry.FFileType = kind;
  if (BmpClassFor(entry.FBitmap.Format()) != entry.Class()) {
    throw InvalidBitmapError(std::to_string(entry.FBitmap.Format().BitsPerPixel) +
                             " bits per pixel, not the pixel format its kind was chosen for");
  }
  packer(entry.FBitmap, entry.FPayload);
}
}  // namespace

void TBmpFile16::Load() {
  TBmpFile::Load();
  Pack(*this, "16位BMP", CopyWords16);
}

void TBmpFile24::Load() {
  TBmpFile::Load();
  Pack(*this, "24位BMP", PackBgr24);
}

void TBmpFile32::Load() {
  TBmpFile::Load();
  Pack(*this, "32位BMP", PackBgr32);
}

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
