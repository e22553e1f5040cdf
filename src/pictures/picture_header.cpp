/*
 * Reads a picture file's size without decoding its pixels: the file is opened from disk or over
 * bytes in memory, classed as a full load would class it, and then only the header of its kind is
 * read, the JPEG and PNG readers reading through the stream at given offsets.
 */
#include "pictures/picture_header.h"

#include <vector>

#include "pictures/bmp_reader.h"
#include "pictures/file_info.h"
#include "pictures/file_stream.h"
#include "pictures/jpeg_reader.h"
#include "pictures/png_reader.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {

// The same "W X H" text the full load uses.
std::string TPictureHeader::PixelSizeText() const { return pictures::PixelSizeText(Width, Height); }

namespace {

TPictureHeader BmpHeader(TFileStream& stream) {
  std::vector<std::uint8_t> head(kBmpHeadBytes);
  // Cut to the bytes actually read, so a short file gives ReadBmpHeaders a shorter head rather
  // than zero bytes.
  head.resize(stream.ReadAt(0, head.data(), head.size()));
  const TBmpHeaders headers = ReadBmpHeaders(head, static_cast<std::uint64_t>(stream.Size()));
  return {true, headers.Width, headers.Height};
}

TPictureHeader JpegHeader(TFileStream& stream) {
  // Adapts the stream to the reader's offset-based read; the stream outlives the call.
  const TJpegSize size = ReadJpegSize([&stream](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return stream.ReadAt(offset, into, count);
  });
  return {true, size.Width, size.Height};
}

TPictureHeader PngHeader(TFileStream& stream) {
  const TPngSize size = ReadPngSize([&stream](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return stream.ReadAt(offset, into, count);
  });
  return {true, size.Width, size.Height};
}

// The steps and their order are those of a full load: the open, the class
// (which for a BMP name reads the headers), the size, then the kind's header.
TPictureHeader ReadHeader(const std::string& fileName, TFileStream& stream) {
  const TFileClass fileClass = TFileInfo::GetFileClass(fileName, stream);
  // Its result is not used here.
  stream.Size32();
  switch (fileClass) {
    case TFileClass::FileInfo:
    case TFileClass::BinFile:
      // Non-picture classes give a default header, without the true flag that the picture kinds
      // set.
      return {};
    case TFileClass::JpgFile:
      return JpegHeader(stream);
    case TFileClass::BmpFile:
    case TFileClass::BmpFile16:
    case TFileClass::BmpFile24:
    case TFileClass::BmpFile32:
      return BmpHeader(stream);
    case TFileClass::PngFile:
      return PngHeader(stream);
  }
  // Reached only for a value outside the enumerators listed.
  return {};
}

}  // namespace

// Reads from the file on disk.
TPictureHeader ReadPictureHeader(const std::string& fileName) {
  TFileStream stream(fileName);
  return ReadHeader(fileName, stream);
}

// Reads from bytes already in memory, classed under the given name.
TPictureHeader ReadPictureHeader(const std::string& fileName, std::span<const std::uint8_t> contents) {
  TFileStream stream(fileName, contents);
  return ReadHeader(fileName, stream);
}

}  // namespace lcdpic::pictures
