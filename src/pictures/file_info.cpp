/*
 * Entries load in one pass: Construct keeps the stream only while Load runs and then drops it, so
 * each Load override must take everything it needs from FStream then. The base Load reads only the
 * size, and TBinFile adds its kind text without reading contents.
 */
#include "pictures/file_info.h"

#include <utility>

#include "pictures/file_stream.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {

TFileInfo::TFileInfo(TConstructKey, std::string fileName) : FFileName(std::move(fileName)) {}

TFileInfo::~TFileInfo() = default;

void TFileInfo::Construct(std::unique_ptr<TFileStream> stream) {
  FStream = std::move(stream);
  Load();
  FStream.reset();
}

void TFileInfo::Load() {
  FFileSize = FStream->Size32();
}

std::string TFileInfo::GetSizeText() const { return pictures::GetSizeText(FFileSize); }

void TBinFile::Load() {
  TFileInfo::Load();
  FFileType = "BIN文件";
}

bool IsPicture(const TFileInfo& entry) { return dynamic_cast<const TImgFile*>(&entry) != nullptr; }

}  // namespace lcdpic::pictures
