// Choosing the entry class from a file name, and the virtual constructor.
#include <algorithm>
#include <array>
#include <optional>

#include "pictures/bmp_class.h"
#include "pictures/bmp_reader.h"
#include "pictures/file_info.h"
#include "pictures/file_stream.h"
#include "pictures/picture_fitting.h"

namespace lcdpic::pictures {
namespace {

// Only A to Z: other bytes (UTF-8 or code-page text) stay as they are.
std::string AsciiLower(std::string text) {
  // Only bytes from 'A' to 'Z' are shifted, by the fixed distance between the cases, so "JPG"
  // becomes "jpg" while bytes of UTF-8 or code-page text keep their values.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

using TCreator = std::unique_ptr<TFileInfo> (*)(TConstructKey, const std::string&);

// One instantiation per entry class gives a plain function matching TCreator, which lets kClasses
// be constexpr; the key is passed on because every entry constructor takes one.
template <class T>
std::unique_ptr<TFileInfo> New(TConstructKey key, const std::string& fileName) {
  return std::make_unique<T>(key, fileName);
}

struct TClassRow {
  TFileClass Class;
  const char* Name;
  TCreator Create;
};

// RowOf looks rows up by Class, so each TFileClass value needs a row here, and the order of the
// rows does not matter.
constexpr std::array<TClassRow, 8> kClasses{{
    {TFileClass::FileInfo, "TFileInfo", New<TFileInfo>},
    {TFileClass::BinFile, "TBinFile", New<TBinFile>},
    {TFileClass::JpgFile, "TJpgFile", New<TJpgFile>},
    {TFileClass::BmpFile, "TBmpFile", New<TBmpFile>},
    {TFileClass::BmpFile16, "TBmpFile16", New<TBmpFile16>},
    {TFileClass::BmpFile24, "TBmpFile24", New<TBmpFile24>},
    {TFileClass::BmpFile32, "TBmpFile32", New<TBmpFile32>},
    {TFileClass::PngFile, "TPngFile", New<TPngFile>},
}};

const TClassRow& RowOf(TFileClass fileClass) {
  return *std::find_if(kClasses.begin(), kClasses.end(),
                       [fileClass](const TClassRow& row) { return row.Class == fileClass; });
}

}  // namespace

const char* FileClassName(TFileClass fileClass) { return RowOf(fileClass).Name; }

TNameKind NameKindOf(const std::string& fileName) {
  const std::size_t folderEnd = fileName.find_last_of("/\\");
  const std::size_t dot = fileName.rfind('.');
  // A dot before the last separator belongs to a folder: for "old.bin/x" the dot is at 3 and the
  // separator at 7, so the name is Other. A trailing dot leaves an empty extension, also Other.
  if (dot == std::string::npos || (folderEnd != std::string::npos && dot < folderEnd)) return TNameKind::Other;
  const std::string extension = AsciiLower(fileName.substr(dot + 1));
  if (extension == "bin") return TNameKind::Bin;
  if (extension == "jpg" || extension == "jpeg") return TNameKind::Jpeg;
  if (extension == "bmp") return TNameKind::Bmp;
  if (extension == "png") return TNameKind::Png;
  return TNameKind::Other;
}

namespace {

// The class by name alone; a BMP name still needs its headers.
std::optional<TFileClass> ClassByName(const std::string& fileName) {
  // Bmp gives no class, which tells the callers to read the headers; Other breaks out to the plain
  // TFileInfo.
  switch (NameKindOf(fileName)) {
    case TNameKind::Bin: return TFileClass::BinFile;
    case TNameKind::Jpeg: return TFileClass::JpgFile;
    case TNameKind::Bmp: return std::nullopt;
    case TNameKind::Png: return TFileClass::PngFile;
    case TNameKind::Other: break;
  }
  return TFileClass::FileInfo;
}

}  // namespace

// Only a BMP name opens the file; every other name is classed without reading it.
TFileClass TFileInfo::GetFileClass(const std::string& fileName) {
  if (const auto byName = ClassByName(fileName)) return *byName;
  TFileStream stream(fileName);
  return TBmpFile::GetFileClass(stream);
}

TFileClass TFileInfo::GetFileClass(const std::string& fileName, TFileStream& stream) {
  if (const auto byName = ClassByName(fileName)) return *byName;
  return TBmpFile::GetFileClass(stream);
}

// The pixel format is all in the headers, so only they are read here;
// the pixels are read once, by Load.
TFileClass TBmpFile::GetFileClass(TFileStream& stream) {
  // Reads at most kBmpHeadBytes from the start; the count ReadAt returns shrinks head for a
  // shorter file, as ReadBmpHeaders expects. Header faults throw here, before any pixel memory
  // exists.
  std::vector<std::uint8_t> head(kBmpHeadBytes);
  head.resize(stream.ReadAt(0, head.data(), head.size()));
  const TBmpHeaders headers = ReadBmpHeaders(head, static_cast<std::uint64_t>(stream.Size()));
  return BmpClassFor(headers.Format);
}

std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass fileClass, std::unique_ptr<TFileStream> stream) {
  // The entry gets the stream's own file name; Construct then loads it and drops the stream.
  std::unique_ptr<TFileInfo> entry = RowOf(fileClass).Create(TConstructKey{}, stream->FileName());
  entry->Construct(std::move(stream));
  return entry;
}

std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass fileClass, const std::string& fileName) {
  return CreateFileInfo(fileClass, std::make_unique<TFileStream>(fileName));
}

// The headers that choose a BMP's class are read from the same open file the
// entry then loads.
std::unique_ptr<TFileInfo> CreateFileInfo(const std::string& fileName) {
  auto stream = std::make_unique<TFileStream>(fileName);
  const TFileClass fileClass = TFileInfo::GetFileClass(fileName, *stream);
  return CreateFileInfo(fileClass, std::move(stream));
}

std::unique_ptr<TFileInfo> CreateFileInfo(const std::string& fileName, std::span<const std::uint8_t> contents) {
  // The stream serves the given bytes, so the class choice and the load both read contents.
  auto stream = std::make_unique<TFileStream>(fileName, contents);
  const TFileClass fileClass = TFileInfo::GetFileClass(fileName, *stream);
  return CreateFileInfo(fileClass, std::move(stream));
}

std::unique_ptr<TFileInfo> CreatePanelPicture(const std::string& fileName, const TPanelFit& fit) {
  auto stream = std::make_unique<TFileStream>(fileName);
  const TFileClass fileClass = TFileInfo::GetFileClass(fileName, *stream);
  // Creating and constructing are two steps here, unlike in CreateFileInfo, so that FFit can be
  // set in between and Load can see the fit while it decodes.
  std::unique_ptr<TFileInfo> entry = RowOf(fileClass).Create(TConstructKey{}, fileName);
  auto* picture = dynamic_cast<TImgFile*>(entry.get());
  if (picture != nullptr) picture->FFit = &fit;
  entry->Construct(std::move(stream));
  // FFit is cleared so the finished entry holds no pointer to the caller's fit; FitEntry then
  // rotates, fits and packs. A non-picture entry skips both.
  if (picture != nullptr) {
    picture->FFit = nullptr;
    FitEntry(*picture, fit);
  }
  return entry;
}

}  // namespace lcdpic::pictures
