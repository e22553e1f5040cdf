// Writing a built file and loading it as an entry, as the window would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "pictures/file_info.h"
#include "temp_dir.h"

namespace lcdpic::testing {

inline std::unique_ptr<pictures::TFileInfo> LoadFile(const TTempDir& dir, const std::string& name,
                                                     const std::vector<std::uint8_t>& bytes) {
  return pictures::CreateFileInfo(dir.Write(name, bytes));
}

inline std::unique_ptr<pictures::TFileInfo> LoadBmp(const TTempDir& dir, const TBmpLayout& layout) {
  return LoadFile(dir, "picture.bmp", BuildBmp(layout));
}

inline const pictures::TImgFile& AsPicture(const pictures::TFileInfo& entry) {
  return dynamic_cast<const pictures::TImgFile&>(entry);
}

}  // namespace lcdpic::testing
