// JPEG entries, decoded by libjpeg from files encoded here with libjpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include <jerror.h>
#include <jpeglib.h>

#include "entry_helpers.h"
#include "jpeg_writer.h"
#include "pictures/picture_header.h"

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
  int Code;             // libjpeg's message number
  const char* Message;  // and its words, after the number
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TBadJpegCase& c, std::ostream* os) { *os << c.Name; }

class BadJpeg : public ::testing::TestWithParam<TBadJpegCase> {};

TEST_P(BadJpeg, FailsWithTheDecodersMessage) {
  TTempDir dir;
  const std::string path = dir.Write("bad.jpg", GetParam().File);
  try {
    pictures::CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const pictures::TLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(GetParam().Code) + ": " + GetParam().Message);
  }
}

const Bytes kSmall = EncodeJpeg(8, 8, 3, Solid(8, 8, {10, 200, 30}));

INSTANTIATE_TEST_SUITE_P(
    Files, BadJpeg,
    ::testing::Values(TBadJpegCase{"Empty", {}, JERR_INPUT_EMPTY, "Empty input file"},
                      TBadJpegCase{"NotAJpeg", BuildBmp(TBmpLayout{}), JERR_NO_SOI,
                                   "Not a JPEG file: starts with 0x42 0x4d"},
                      // Above the picture limits, though inside libjpeg's own limit.
                      TBadJpegCase{"TooBigToDecode", WithJpegFrameSize(kSmall, 20000, 20000), JERR_IMAGE_TOO_BIG,
                                   "20000 x 20000 pixels is more than a picture may have (16384 a side, 16777216 in all)"},
                      TBadJpegCase{"ZeroWidth", WithJpegFrameSize(kSmall, 0, 8), JERR_EMPTY_IMAGE,
                                   "Empty JPEG image (DNL not supported)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Missing or corrupt picture data is only a warning to libjpeg, which fills
// in what it lacks (grey) and carries on; the entry fails instead, with the
// warning's number and libjpeg's own words for it.
struct TDamagedJpegCase {
  const char* Name;
  Bytes File;
  int Code;
  const char* Message;
};

void PrintTo(const TDamagedJpegCase& c, std::ostream* os) { *os << c.Name; }

class DamagedJpeg : public ::testing::TestWithParam<TDamagedJpegCase> {};

TEST_P(DamagedJpeg, FailsWithLibjpegsWarning) {
  TTempDir dir;
  const std::string path = dir.Write("damaged.jpg", GetParam().File);
  try {
    pictures::CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const pictures::TLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(GetParam().Code) + ": " + GetParam().Message);
  }
}

Bytes Noisy(int width, int height) {
  Bytes pixels;
  for (int i = 0; i < width * height * 3; ++i) pixels.push_back(static_cast<std::uint8_t>(i * 7 + i / 5));
  return pixels;
}

Bytes Cut(const Bytes& file, std::size_t size) { return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)); }

// The file up to the end of its first start-of-scan header: every table and
// the frame, but not one byte of picture data.
Bytes HeaderOnly(const Bytes& file) {
  for (std::size_t i = 0; i + 3 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xDA) return Cut(file, i + 2 + (file[i + 2] << 8 | file[i + 3]));
  }
  throw std::runtime_error("no start of scan");
}

// Three stray bytes before the first Huffman table.
Bytes WithStrayBytes(Bytes file) {
  for (std::size_t i = 0; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC4) {
      file.insert(file.begin() + static_cast<std::ptrdiff_t>(i), {0x01, 0x02, 0x03});
      return file;
    }
  }
  throw std::runtime_error("no Huffman table");
}

// A restart marker in the middle of the scan of a file that has no restart
// intervals: the scan's data ends there, before its last blocks.
Bytes WithMarkerInTheScan(Bytes file) {
  std::size_t at = file.size() / 2;
  while (file[at - 1] == 0xFF || file[at] == 0x00) ++at;  // not inside a stuffed FF 00
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), {0xFF, 0xD0});
  return file;
}

const Bytes kPhoto = EncodeJpeg(320, 240, 3, Noisy(320, 240));
const Bytes kProgressivePhoto = EncodeJpeg(320, 240, 3, Noisy(320, 240), 95, true);

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedJpeg,
    ::testing::Values(TDamagedJpegCase{"CutTo600Bytes", Cut(kPhoto, 600), JWRN_JPEG_EOF, "Premature end of JPEG file"},
                      TDamagedJpegCase{"HeaderOnly", HeaderOnly(kPhoto), JWRN_JPEG_EOF, "Premature end of JPEG file"},
                      TDamagedJpegCase{"CutInTheScan", Cut(kPhoto, kPhoto.size() * 2 / 3), JWRN_JPEG_EOF, "Premature end of JPEG file"},
                      TDamagedJpegCase{"ProgressiveCutInALaterScan", Cut(kProgressivePhoto, kProgressivePhoto.size() * 2 / 3),
                                       JWRN_JPEG_EOF, "Premature end of JPEG file"},
                      TDamagedJpegCase{"HeaderCut", Cut(kSmall, 30), JWRN_JPEG_EOF, "Premature end of JPEG file"},
                      TDamagedJpegCase{"StrayBytesBetweenSegments", WithStrayBytes(kSmall),
                                       JWRN_EXTRANEOUS_DATA, "Corrupt JPEG data: 3 extraneous bytes before marker 0xc4"},
                      TDamagedJpegCase{"MarkerInTheScan", WithMarkerInTheScan(kPhoto),
                                       JWRN_HIT_MARKER, "Corrupt JPEG data: premature end of data segment"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DamagedJpeg, HeaderOnlyFileIsCutInTheFirstScan) {
  // The case above is the one intended: the file holds the whole header.
  const Bytes header = HeaderOnly(kPhoto);
  ASSERT_LT(header.size(), 700u);
  EXPECT_EQ(pictures::ReadPictureHeader("header.jpg", header).PixelSizeText(), "320 X 240");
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
  } catch (const pictures::TLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(JERR_SOF_DUPLICATE) +
                                         ": Invalid JPEG file structure: two SOF markers");
  }
}

}  // namespace
}  // namespace lcdpic::testing
