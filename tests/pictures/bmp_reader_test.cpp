// Decoding for the preview: palettes, bit fields, run-length data, and the
// conversion to plain colour that the window and the emulator use.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bmp_builder.h"
#include "pictures/bitmap_convert.h"
#include "pictures/bmp_reader.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::ReadBmp;
using pictures::ToRgb24;

// Colour-table entries are stored blue, green, red, reserved.
Bytes Palette(std::initializer_list<Bytes> rgbColours, int entrySize = 4) {
  Bytes table;
  for (const Bytes& c : rgbColours) {
    table.insert(table.end(), {c[2], c[1], c[0]});
    if (entrySize == 4) table.push_back(0);
  }
  return table;
}

const Bytes kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct TPreviewCase {
  const char* Name;
  TBmpLayout Layout;
  Bytes Rgb;  // the whole picture, top row first
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TPreviewCase& c, std::ostream* os) { *os << c.Name; }

TBmpLayout Picture(int width, int height, int bpp, Bytes palette, std::vector<Bytes> rows,
              std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {}) {
  TBmpLayout s;
  s.Width = width;
  s.Height = height;
  s.BitsPerPixel = bpp;
  s.Palette = std::move(palette);
  s.Rows = std::move(rows);
  s.Compression = compression;
  s.Masks = std::move(masks);
  return s;
}

TBmpLayout Core(TBmpLayout s) {
  s.HeaderSize = 12;
  return s;
}

class Preview : public ::testing::TestWithParam<TPreviewCase> {};

TEST_P(Preview, ShowsTheColoursTheFileMeans) {
  const pictures::TBitmap bitmap = ReadBmp(BuildBmp(GetParam().Layout));
  EXPECT_EQ(ToRgb24(bitmap), GetParam().Rgb);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Preview,
    ::testing::Values(
        // Leftmost pixel in the highest bits of each byte.
        TPreviewCase{"Palette1", Picture(9, 1, 1, Palette({kBlack, kWhite}), {{0b10100000, 0b10000000}}),
                     Concat({kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite})},
        TPreviewCase{"Palette2", Picture(5, 1, 2, Palette({kBlack, kRed, kGreen, kBlue}), {{0b00011011, 0b01000000}}),
                     Concat({kBlack, kRed, kGreen, kBlue, kRed})},
        TPreviewCase{"Palette4", Picture(3, 2, 4, Palette({kBlack, kRed, kGreen, kBlue}), {{0x12, 0x30}, {0x03, 0x21}}),
                     Concat({kRed, kGreen, kBlue, kBlack, kBlue, kGreen})},
        TPreviewCase{"Palette8CoreHeader", Core(Picture(2, 1, 8, Palette({kBlue, kRed}, 3), {{1, 0}})),
                     Concat({kRed, kBlue})},
        // An index past a short table shows black rather than reading past it.
        TPreviewCase{"IndexBeyondTable", Picture(2, 1, 8, Palette({kWhite, kWhite}), {{1, 200}}),
                     Concat({kWhite, kBlack})},
        // 5-5-5 by default; a full 5-bit channel is 255.
        TPreviewCase{"Rgb555", Picture(3, 1, 16, {}, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}}),
                     Concat({kRed, kGreen, kBlue})},
        TPreviewCase{"Rgb565", Picture(2, 1, 16, {}, {{0xE0, 0x07, 0x10, 0x84}}, 3, {0xF800, 0x07E0, 0x001F}),
                     Concat({kGreen, {0x84, 0x82, 0x84}})},
        TPreviewCase{"Bgr24", Picture(2, 1, 24, {}, {{0x56, 0x34, 0x12, 0xFF, 0x00, 0x00}}),
                     Concat({{0x12, 0x34, 0x56}, kBlue})},
        // 10 bits per channel: the top 8 bits are kept.
        TPreviewCase{"Bits32With10BitMasks",
                     Picture(1, 1, 32, {}, {{0xFF, 0x03, 0x00, 0x00}}, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}),
                     kBlue},
        TPreviewCase{"Bits32Plain", Picture(1, 1, 32, {}, {{0x01, 0x02, 0x03, 0x99}}), Bytes{0x03, 0x02, 0x01}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TRleCase {
  const char* Name;
  bool FourBits;
  int Width;
  int Height;
  Bytes Data;
  std::vector<Bytes> Indexes;  // expected palette index of every pixel, top row first
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TRleCase& c, std::ostream* os) { *os << c.Name; }

class RunLength : public ::testing::TestWithParam<TRleCase> {};

TEST_P(RunLength, ExpandsIntoIndexes) {
  const TRleCase& c = GetParam();
  TBmpLayout layout;
  layout.Width = c.Width;
  layout.Height = c.Height;
  layout.BitsPerPixel = c.FourBits ? 4 : 8;
  layout.Compression = c.FourBits ? 2 : 1;
  layout.Palette = Bytes((c.FourBits ? 16 : 256) * 4, 0);
  layout.RawPixels = c.Data;
  const pictures::TBitmap bitmap = ReadBmp(BuildBmp(layout));
  ASSERT_EQ(bitmap.Format().BitsPerPixel, c.FourBits ? 4 : 8);
  ASSERT_EQ(bitmap.Format().Compression, pictures::kBiRgb);
  for (int y = 0; y < c.Height; ++y) {
    Bytes row;
    for (int x = 0; x < c.Width; ++x) {
      const std::uint8_t b = bitmap.ScanLine(y)[c.FourBits ? x / 2 : x];
      row.push_back(c.FourBits ? (x % 2 == 0 ? b >> 4 : b & 0x0F) : b);
    }
    EXPECT_EQ(row, c.Indexes[y]) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Data, RunLength,
    ::testing::Values(
        // Rows are coded from the bottom up.
        TRleCase{"Runs8", false, 4, 2, {4, 7, 0, 0, 2, 1, 2, 2, 0, 1}, {{1, 1, 2, 2}, {7, 7, 7, 7}}},
        // Absolute run of three, padded to an even count of bytes.
        TRleCase{"Absolute8", false, 4, 1, {0, 3, 5, 6, 7, 0, 1, 9, 0, 1}, {{5, 6, 7, 9}}},
        TRleCase{"Delta8", false, 3, 3, {1, 4, 0, 2, 1, 1, 1, 5, 0, 1}, {{0, 0, 0}, {0, 0, 5}, {4, 0, 0}}},
        TRleCase{"RunClippedAtRowEnd", false, 2, 2, {5, 3, 0, 0, 1, 8, 0, 1}, {{8, 0}, {3, 3}}},
        TRleCase{"CutData", false, 3, 2, {3, 4, 2}, {{0, 0, 0}, {4, 4, 4}}},
        TRleCase{"Runs4Alternate", true, 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        TRleCase{"Absolute4", true, 3, 1, {0, 3, 0xAB, 0xC0, 0, 1}, {{0xA, 0xB, 0xC}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RunLength, HostileDataEndsQuickly) {
  // Every escape kind repeated, with deltas pointing far outside the picture.
  Bytes data;
  for (int i = 0; i < 5000; ++i) data.insert(data.end(), {0, 2, 255, 0, 255, 1, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
  TBmpLayout layout;
  layout.Width = 300;
  layout.Height = 300;
  layout.BitsPerPixel = 8;
  layout.Compression = 1;
  layout.Palette = Bytes(1024, 0);
  layout.RawPixels = data;
  const pictures::TBitmap bitmap = ReadBmp(BuildBmp(layout));
  EXPECT_EQ(bitmap.Width(), 300);
  EXPECT_EQ(bitmap.ScanLine(299)[0], 0);  // the first delta jumped over it
}

TEST(BitmapRows, ScanLineZeroIsTheTopRowAndStrideIsPaddedToFour) {
  const pictures::TBitmap bitmap = ReadBmp(BuildBmp(Picture(3, 2, 24, {}, {Bytes(9, 0x11), Bytes(9, 0x22)})));
  EXPECT_EQ(bitmap.Stride(), 12u);
  EXPECT_EQ(bitmap.ScanLine(0)[0], 0x11);
  EXPECT_EQ(bitmap.ScanLine(1)[0], 0x22);
  EXPECT_EQ(std::abs(bitmap.ScanLine(1) - bitmap.ScanLine(0)), 12);
}

}  // namespace
}  // namespace lcdpic::testing
