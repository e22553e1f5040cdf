// PNG files where the build has no libpng (the Windows build): refused with
// the reason, like any file the decoder refuses.
#include "pictures/load_error.h"
#include "pictures/png_reader.h"
#include "pictures/preview_png.h"

namespace lcdpic::pictures {
namespace {
constexpr const char* kUnavailable = "PNG is not supported by this build";
}  // namespace

TBitmap ReadPng(const TReadAt&, TRgb, const TPngRowDone&) { throw PngError(kUnavailable); }

TPngSize ReadPngSize(const TReadAt&) { throw PngError(kUnavailable); }

std::vector<std::uint8_t> PreviewPngBytes(const std::vector<std::uint8_t>&, int, int) {
  throw PngError(kUnavailable);
}

}  // namespace lcdpic::pictures
