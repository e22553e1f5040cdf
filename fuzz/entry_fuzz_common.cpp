#include "entry_fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "pictures/bitmap_convert.h"
#include "pictures/file_info.h"
#include "pictures/picture_header.h"

namespace lcdpic::fuzz {
namespace {

// Pictures above this many pixels (32 x 32) are only probed: their code
// paths are those of a small picture, and a decode of a large one (which a
// header of a few bytes can claim) costs thousands of times as much, which
// would slow the search to a crawl.
constexpr std::int64_t kMostPixelsDecoded = std::int64_t{1} << 10;

[[noreturn]] void Disagree(const char* what) {
  std::fprintf(stderr, "probe and full load disagree: %s\n", what);
  std::abort();
}

}  // namespace

void LoadAsFileContents(const std::uint8_t* data, std::size_t size, const char* extension) {
  const std::string path = std::string("input") + extension;
  const std::span<const std::uint8_t> contents(data, size);

  std::optional<pictures::TPictureHeader> header;
  std::string probeError;
  try {
    header = pictures::ReadPictureHeader(path, contents);
  } catch (const pictures::TLoadError& e) {
    probeError = e.what();
  }
  if (header && std::int64_t{header->Width} * header->Height > kMostPixelsDecoded) return;

  std::unique_ptr<pictures::TFileInfo> entry;
  try {
    entry = pictures::CreateFileInfo(path, contents);
  } catch (const pictures::TLoadError& e) {
    // Whatever the probe refuses, the full load refuses with the same text.
    if (!header && probeError != e.what()) Disagree("error texts");
    return;
  }
  if (!header) Disagree("the probe refused a file that loads");
  if (!pictures::IsPicture(*entry)) {
    if (header->IsPicture) Disagree("picture or not");
    return;
  }
  const auto& picture = static_cast<const pictures::TImgFile&>(*entry);
  if (!header->IsPicture || header->Width != picture.FWidth || header->Height != picture.FHeight) {
    Disagree("size");
  }
  if (picture.FPayload.size() != static_cast<std::size_t>(picture.FWidth) * picture.FHeight * 2) {
    std::fprintf(stderr, "payload of %zu bytes for %d x %d\n", picture.FPayload.size(), picture.FWidth,
                 picture.FHeight);
    std::abort();
  }
  // The preview's conversion reads every pixel of every format.
  const std::vector<std::uint8_t> preview = pictures::ToBgra32(picture.FBitmap);
  if (preview.size() != static_cast<std::size_t>(picture.FWidth) * picture.FHeight * 4) std::abort();
}

}  // namespace lcdpic::fuzz
