// Load steps of the picture entries: decode into FBitmap, then pack.
#include <cerrno>

#include "pictures/bmp_class.h"
#include "pictures/bmp_reader.h"
#include "pictures/file_info.h"
#include "pictures/file_stream.h"
#include "pictures/jpeg_reader.h"
#include "pictures/payload_packing.h"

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
  return std::to_string(FWidth) + " X " + std::to_string(FHeight);
}

void TImgFile::Load() {
  TFileInfo::Load();
  FBitmap = TBitmap();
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
void RequirePackable(const TBitmap& bitmap, TFileClass packer) {
  if (BmpClassFor(bitmap.Format()) != packer) throw InvalidBitmapError();
}
}  // namespace

void TBmpFile16::Load() {
  TBmpFile::Load();
  FFileType = "16位BMP";
  RequirePackable(FBitmap, Class());
  CopyWords16(FBitmap, FPayload);
}

void TBmpFile24::Load() {
  TBmpFile::Load();
  FFileType = "24位BMP";
  RequirePackable(FBitmap, Class());
  PackBgr24(FBitmap, FPayload);
}

void TBmpFile32::Load() {
  TBmpFile::Load();
  FFileType = "32位BMP";
  RequirePackable(FBitmap, Class());
  PackBgr32(FBitmap, FPayload);
}

void TJpgFile::Load() {
  TImgFile::Load();
  FFileType = "JPG文件";
  FBitmap = ReadJpeg(FStream->ReadAll());
  TakeSizeFromBitmap();
  PackBgr24(FBitmap, FPayload);
}

}  // namespace lcdpic::pictures
