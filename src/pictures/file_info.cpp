#include "pictures/file_info.h"

#include <utility>

#include "pictures/file_stream.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {

TFileInfo::TFileInfo(TConstructKey, std::string fileName) : FFileName(std::move(fileName)) {}

TFileInfo::~TFileInfo() = default;

void TFileInfo::Construct() {
  FStream = std::make_unique<TFileStream>(FFileName);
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
  // A file that shrank since its size was taken leaves the rest zero.
  FPayload.assign(static_cast<std::size_t>(FFileSize), 0);
  FStream->ReadAt(0, FPayload.data(), FPayload.size());
}

bool IsPicture(const TFileInfo& entry) { return dynamic_cast<const TImgFile*>(&entry) != nullptr; }

}  // namespace lcdpic::pictures
