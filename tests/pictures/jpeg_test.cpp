// JPEG entries, decoded by libjpeg from files encoded here with libjpeg.
#include <gtest/gtest.h>

#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "entry_helpers.h"
#include "jpeg_writer.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TFileClass;

Bytes Solid(int width, int height, Bytes pixel) {
  Bytes pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), pixel.begin(), pixel.end());
  return pixels;
}

TEST(JpegEntry, ColourPictureDecodesTo24BitAndPacksHighByteFirst) {
  TTempDir dir;
  // Sizes that are not multiples of the 16-pixel blocks of 4:2:0.
  const auto entry = LoadFile(dir, "red.jpg", EncodeJpeg(13, 7, 3, Solid(13, 7, {255, 0, 0})));
  const auto& picture = AsPicture(*entry);
  ASSERT_EQ(entry->Class(), TFileClass::JpgFile);
  EXPECT_EQ(entry->FFileType, "JPG文件");
  EXPECT_EQ(picture.FPixelSize, "13 X 7");
  EXPECT_EQ(picture.FBitmap.Format().BitsPerPixel, 24);
  // Blue, green, red in the picture row, like a 24-bit BMP.
  const std::uint8_t* top = picture.FBitmap.ScanLine(0);
  EXPECT_LE(top[0], 7);
  EXPECT_LE(top[1], 3);
  EXPECT_GE(top[2], 248);
  EXPECT_EQ(picture.FPayload, Solid(13, 7, {0xF8, 0x00}));
}

TEST(JpegEntry, GrayscaleGivesEqualChannels) {
  TTempDir dir;
  const auto flat = LoadFile(dir, "gray.jpeg", EncodeJpeg(16, 16, 1, Bytes(16 * 16, 0x80), 100));
  const auto& picture = AsPicture(*flat);
  EXPECT_EQ(Bytes(picture.FBitmap.ScanLine(5), picture.FBitmap.ScanLine(5) + 3), (Bytes{0x80, 0x80, 0x80}));
  EXPECT_EQ(picture.FPayload, Solid(16, 16, {0x84, 0x10}));

  Bytes ramp;
  for (int i = 0; i < 24 * 8; ++i) ramp.push_back(static_cast<std::uint8_t>(i));
  const auto gradient = LoadFile(dir, "ramp.JPG", EncodeJpeg(24, 8, 1, ramp));
  const auto& bitmap = AsPicture(*gradient).FBitmap;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      ASSERT_EQ(row[3 * x], row[3 * x + 1]) << x << "," << y;
      ASSERT_EQ(row[3 * x], row[3 * x + 2]) << x << "," << y;
    }
  }
}

TEST(JpegEntry, RowsRunFromTheTop) {
  // Top half black, bottom half white.
  Bytes pixels = Solid(16, 8, {0, 0, 0});
  const Bytes white = Solid(16, 8, {255, 255, 255});
  pixels.insert(pixels.end(), white.begin(), white.end());
  TTempDir dir;
  const auto entry = LoadFile(dir, "halves.jpg", EncodeJpeg(16, 16, 3, pixels, 100));
  const Bytes& payload = entry->FPayload;
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(Bytes(payload.end() - 2, payload.end()), (Bytes{0xFF, 0xFF}));
}

struct TBadJpegCase {
  const char* Name;
  Bytes File;
  int Code;  // libjpeg's message number
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TBadJpegCase& c, std::ostream* os) { *os << c.Name; }

class BadJpeg : public ::testing::TestWithParam<TBadJpegCase> {};

TEST_P(BadJpeg, FailsWithTheDecodersMessageNumber) {
  TTempDir dir;
  const std::string path = dir.Write("bad.jpg", GetParam().File);
  try {
    pictures::CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const pictures::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(GetParam().Code));
  }
}

const Bytes kSmall = EncodeJpeg(8, 8, 3, Solid(8, 8, {10, 200, 30}));

INSTANTIATE_TEST_SUITE_P(
    Files, BadJpeg,
    ::testing::Values(TBadJpegCase{"Empty", {}, JERR_INPUT_EMPTY},
                      TBadJpegCase{"NotAJpeg", BuildBmp(TBmpLayout{}), JERR_NO_SOI},
                      // Above the picture limits, though inside libjpeg's own limit.
                      TBadJpegCase{"TooBigToDecode", WithJpegFrameSize(kSmall, 20000, 20000), JERR_IMAGE_TOO_BIG},
                      TBadJpegCase{"ZeroWidth", WithJpegFrameSize(kSmall, 0, 8), JERR_EMPTY_IMAGE},
                      TBadJpegCase{"HeaderCut", Bytes(kSmall.begin(), kSmall.begin() + 30), JERR_NO_IMAGE}),
    [](const auto& info) { return std::string(info.param.Name); });

// Data cut in the middle of the scan is a warning to libjpeg: the picture
// loads, its missing part filled in by the decoder.
TEST(JpegEntry, CutScanStillLoads) {
  Bytes pixels;
  for (int i = 0; i < 64 * 64 * 3; ++i) pixels.push_back(static_cast<std::uint8_t>(i * 7));
  const Bytes full = EncodeJpeg(64, 64, 3, pixels);
  TTempDir dir;
  const auto entry = LoadFile(dir, "cut.jpg", Bytes(full.begin(), full.begin() + full.size() * 2 / 3));
  EXPECT_EQ(entry->FPayload.size(), 64u * 64u * 2u);
}

// Wider than the packer's batch of pixels, so the packing of one row runs in
// several pieces: every payload pixel must still be the 5-6-5 value of the
// decoded pixel at the same place.
TEST(JpegEntry, WideRowsPackEveryPixelOfTheBitmap) {
  const int width = 1100, height = 5;
  Bytes pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 3),
                                 static_cast<std::uint8_t>(255 - i)});
  }
  TTempDir dir;
  const auto entry = LoadFile(dir, "wide.jpg", EncodeJpeg(width, height, 3, pixels));
  const auto& picture = AsPicture(*entry);
  ASSERT_EQ(picture.FPayload.size(), std::size_t(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.FBitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      const unsigned rgb565 = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      const std::size_t at = 2 * (std::size_t(y) * width + x);
      ASSERT_EQ(picture.FPayload[at], rgb565 >> 8) << x << "," << y;
      ASSERT_EQ(picture.FPayload[at + 1], rgb565 & 0xFF) << x << "," << y;
    }
  }
}

// A second frame header after the scan: the decoder fails once rows have
// already been packed, and the entry must still fail cleanly.
TEST(JpegEntry, ErrorAfterTheScanFailsTheEntry) {
  Bytes file = kSmall;
  ASSERT_GE(file.size(), 2u);
  ASSERT_EQ(file[file.size() - 2], 0xFF);
  ASSERT_EQ(file.back(), 0xD9);
  file.resize(file.size() - 2);
  for (std::size_t i = 0; i + 3 < kSmall.size(); ++i) {
    if (kSmall[i] == 0xFF && kSmall[i + 1] == 0xC0) {
      const std::size_t length = (std::size_t(kSmall[i + 2]) << 8) | kSmall[i + 3];
      file.insert(file.end(), kSmall.begin() + i, kSmall.begin() + i + 2 + length);
      break;
    }
  }
  file.insert(file.end(), {0xFF, 0xD9});
  TTempDir dir;
  const std::string path = dir.Write("twice.jpg", file);
  try {
    pictures::CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const pictures::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(JERR_SOF_DUPLICATE));
  }
}

}  // namespace
}  // namespace lcdpic::testing
