// The picture limits at their edges, for both kinds: 16384 pixels a side and
// 16 Mi pixels in all. Files claim the sizes in their headers; BMP files are
// sparse, so they hold the pixel data their headers promise without using
// disk. Sizes inside the limits are asked of the probe only, which checks
// the limits as a full load does without decoding.
#include <gtest/gtest.h>

#include <jerror.h>

#include <filesystem>

#include "bmp_builder.h"
#include "jpeg_writer.h"
#include "pictures/file_info.h"
#include "pictures/picture_header.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Patches width at offset 18 and height at offset 22, little-endian, then truncates to the 54
// bytes of the file and info headers. resize_file then extends the file to header plus pixel data
// without writing it. Rows are padded to 4 bytes at 3 bytes per pixel: width 16385 gives 49155
// bytes, rounded up to a stride of 49156.
std::string SparseBmp24(const TTempDir& dir, int width, int height) {
  Bytes file = BuildBmp(TBmpLayout{});
  for (int i = 0; i < 4; ++i) {
    file[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
    file[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
  }
  file.resize(54);
  const std::string path = dir.Write("claim.bmp", file);
  const std::uintmax_t stride = (static_cast<std::uintmax_t>(width) * 3 + 3) / 4 * 4;
  std::filesystem::resize_file(path, 54 + stride * static_cast<std::uintmax_t>(height));
  return path;
}

// Only the 8 x 8 grey image is real data; the frame header is rewritten to claim the requested
// size.
std::string ClaimedJpeg(const TTempDir& dir, int width, int height) {
  return dir.Write("claim.jpg", WithJpegFrameSize(EncodeJpeg(8, 8, 1, Bytes(64, 0x80)), width, height));
}

// Takes a plain function pointer, so Probe and Load below can be passed directly.
std::string ErrorOf(void (*load)(const std::string&), const std::string& path) {
  try {
    load(path);
  } catch (const pictures::TLoadError& e) {
    return e.what();
  }
  return "(loaded)";
}

// The wrappers discard the results, so both fit the signature ErrorOf expects.
void Probe(const std::string& path) { pictures::ReadPictureHeader(path); }
void Load(const std::string& path) { pictures::CreateFileInfo(path); }

struct TLimitCase {
  const char* Name;
  int Width;
  int Height;
  bool Accepted;
};

void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class PictureLimits : public ::testing::TestWithParam<TLimitCase> {};

// Accepted sizes are asked of the probe only. Refused sizes must fail in both the probe and the
// full load, with the bitmap prefix for BMP and the libjpeg error number for JPEG.
TEST_P(PictureLimits, HoldForBmpAndJpegAlike) {
  const TLimitCase& c = GetParam();
  TTempDir dir;
  const std::string bmp = SparseBmp24(dir, c.Width, c.Height);
  const std::string jpeg = ClaimedJpeg(dir, c.Width, c.Height);
  if (c.Accepted) {
    for (const std::string& path : {bmp, jpeg}) {
      const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
      EXPECT_EQ(header.Width, c.Width) << path;
      EXPECT_EQ(header.Height, c.Height) << path;
    }
    return;
  }
  // For OneRowTooMany, 4096 * 4097 = 16,781,312 is 4096 pixels over the 16,777,216 total.
  const std::string size = std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                           " pixels is more than a picture may have (16384 a side, 16777216 in all)";
  const std::string tooBig = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG) + ": " + size;
  EXPECT_EQ(ErrorOf(Probe, bmp), "Bitmap image is not valid\n" + size);
  EXPECT_EQ(ErrorOf(Load, bmp), "Bitmap image is not valid\n" + size);
  EXPECT_EQ(ErrorOf(Probe, jpeg), tooBig);
  EXPECT_EQ(ErrorOf(Load, jpeg), tooBig);
}

// Each side limit is 16384, and 4096 * 4096 is exactly 16,777,216. The refused cases are one pixel
// past a side limit, or one row or column past the total.
INSTANTIATE_TEST_SUITE_P(Sizes, PictureLimits,
                         ::testing::Values(TLimitCase{"WidestRow", 16384, 1024, true},
                                           TLimitCase{"TallestColumn", 1024, 16384, true},
                                           TLimitCase{"MostPixels", 4096, 4096, true},
                                           TLimitCase{"OneTooWide", 16385, 1, false},
                                           TLimitCase{"OneTooTall", 1, 16385, false},
                                           TLimitCase{"OneRowTooMany", 4096, 4097, false},
                                           TLimitCase{"OneColumnTooMany", 4097, 4096, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::testing
