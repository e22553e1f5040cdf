// The payload the board receives, byte for byte, from pictures built here.
#include <gtest/gtest.h>

#include "entry_helpers.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TFileClass;

constexpr std::uint32_t kBitFields = 3;
const std::vector<std::uint32_t> kMasks565{0xF800, 0x07E0, 0x001F};

struct TPixelCase {
  const char* Name;
  int BitsPerPixel;
  Bytes Pixel;    // as stored in the row
  Bytes Payload;  // what the board must receive
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TPixelCase& c, std::ostream* os) { *os << c.Name; }

TBmpLayout OnePixel(const TPixelCase& c) {
  TBmpLayout layout;
  layout.BitsPerPixel = c.BitsPerPixel;
  layout.Rows = {c.Pixel};
  if (c.BitsPerPixel == 16) {
    layout.Compression = kBitFields;
    layout.Masks = kMasks565;
  }
  return layout;
}

class OnePixelPayload : public ::testing::TestWithParam<TPixelCase> {};

TEST_P(OnePixelPayload, PacksAsTheBoardExpects) {
  TTempDir dir;
  const auto entry = LoadBmp(dir, OnePixel(GetParam()));
  EXPECT_EQ(entry->FPayload, GetParam().Payload);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, OnePixelPayload,
    ::testing::Values(
        TPixelCase{"Red24", 24, {0x00, 0x00, 0xFF}, {0xF8, 0x00}},
        TPixelCase{"White24", 24, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF}},
        TPixelCase{"Green24", 24, {0x00, 0xFF, 0x00}, {0x07, 0xE0}},
        TPixelCase{"Blue24", 24, {0xFF, 0x00, 0x00}, {0x00, 0x1F}},
        TPixelCase{"Mixed24", 24, {0x56, 0x34, 0x12}, {0x11, 0xAA}},
        TPixelCase{"BelowTheCut24", 24, {0x07, 0x03, 0x07}, {0x00, 0x00}},
        TPixelCase{"RedFourthByte80", 32, {0x00, 0x00, 0xFF, 0x80}, {0xF8, 0x00}},
        TPixelCase{"Mixed32", 32, {0x56, 0x34, 0x12, 0x00}, {0x11, 0xAA}},
        TPixelCase{"RedWord16", 16, {0x00, 0xF8}, {0x00, 0xF8}},
        TPixelCase{"WhiteWord16", 16, {0xFF, 0xFF}, {0xFF, 0xFF}},
        TPixelCase{"Word11AA16", 16, {0xAA, 0x11}, {0xAA, 0x11}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PayloadRowOrder, TwoByTwoBottomUpGivesTopRowFirst) {
  TTempDir dir;
  TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 2;
  layout.Rows = {{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00},   // top: red, green
               {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF}};  // bottom: blue, white
  const Bytes file = BuildBmp(layout);
  // The file really stores the bottom row first.
  const Bytes stored(file.begin() + 54, file.end());
  ASSERT_EQ(stored, (Bytes{0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));

  const auto entry = LoadFile(dir, "rows.bmp", file);
  EXPECT_EQ(entry->FPayload, (Bytes{0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF}));
}

// Pixel i of the picture (counted row by row from the top) has red i * 8,
// so its payload is (i << 3, 0): any misplaced row, pixel or padding byte
// shows.
TBmpLayout Numbered24(int width, int height) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.PadByte = 0xEE;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      row.insert(row.end(), {0x00, 0x00, static_cast<std::uint8_t>((y * width + x) * 8)});
    }
    layout.Rows.push_back(row);
  }
  return layout;
}

Bytes NumberedPayload(int pixels) {
  Bytes payload;
  for (int i = 0; i < pixels; ++i) payload.insert(payload.end(), {static_cast<std::uint8_t>(i << 3), 0x00});
  return payload;
}

TEST(PayloadPadding, Widths1To4Drop24BitRowPadding) {
  for (int width = 1; width <= 4; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    TTempDir dir;
    const auto entry = LoadBmp(dir, Numbered24(width, 3));
    EXPECT_EQ(entry->FPayload, NumberedPayload(width * 3));
  }
}

TEST(PayloadPadding, Widths1To4Copy16BitWordsUnchanged) {
  for (int width = 1; width <= 4; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    TBmpLayout layout;
    layout.Width = width;
    layout.Height = 2;
    layout.BitsPerPixel = 16;
    layout.Compression = kBitFields;
    layout.Masks = kMasks565;
    layout.PadByte = 0xEE;
    Bytes expected;
    for (int y = 0; y < 2; ++y) {
      Bytes row;
      for (int x = 0; x < width; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(0x10 * y + x), 0xA5});
      layout.Rows.push_back(row);
      expected.insert(expected.end(), row.begin(), row.end());
    }
    TTempDir dir;
    const auto entry = LoadBmp(dir, layout);
    EXPECT_EQ(entry->FPayload, expected);
  }
}

TEST(PayloadRowOrder, TopDownAndBottomUpGiveTheSamePayload) {
  for (int bpp : {16, 24, 32}) {
    SCOPED_TRACE(std::to_string(bpp) + " bits");
    TBmpLayout layout;
    layout.Width = 3;
    layout.Height = 3;
    layout.BitsPerPixel = bpp;
    if (bpp == 16) {
      layout.Compression = kBitFields;
      layout.Masks = kMasks565;
    }
    for (int y = 0; y < 3; ++y) {
      Bytes row;
      for (int i = 0; i < 3 * bpp / 8; ++i) row.push_back(static_cast<std::uint8_t>(40 * y + 7 * i));
      layout.Rows.push_back(row);
    }
    TTempDir dir;
    const auto bottomUp = LoadFile(dir, "up.bmp", BuildBmp(layout));
    layout.Height = -3;
    const auto topDown = LoadFile(dir, "down.bmp", BuildBmp(layout));
    EXPECT_EQ(topDown->FPayload, bottomUp->FPayload);
    EXPECT_EQ(AsPicture(*topDown).FHeight, 3);
    // And the top row really comes first.
    EXPECT_EQ(AsPicture(*topDown).FBitmap.ScanLine(0)[0], 0);
    EXPECT_EQ(AsPicture(*bottomUp).FBitmap.ScanLine(0)[0], 0);
  }
}

TEST(PayloadFourthByte, IsIgnoredIn32BitPixels) {
  const auto picture = [](std::uint8_t fourth) {
    TBmpLayout layout;
    layout.Width = 2;
    layout.Height = 1;
    layout.BitsPerPixel = 32;
    layout.Rows = {{0x56, 0x34, 0x12, fourth, 0xFF, 0xFF, 0xFF, fourth}};
    return layout;
  };
  TTempDir dir;
  const auto opaque = LoadFile(dir, "ff.bmp", BuildBmp(picture(0xFF)));
  const auto clear = LoadFile(dir, "00.bmp", BuildBmp(picture(0x00)));
  EXPECT_EQ(opaque->FPayload, (Bytes{0x11, 0xAA, 0xFF, 0xFF}));
  EXPECT_EQ(clear->FPayload, opaque->FPayload);
}

// Formats without a packer still load, with their size known and a payload
// of zeros.
struct TZeroCase {
  const char* Name;
  TBmpLayout Layout;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TZeroCase& c, std::ostream* os) { *os << c.Name; }

class UnpackedFormat : public ::testing::TestWithParam<TZeroCase> {};

TEST_P(UnpackedFormat, GivesAnAllZeroPayload) {
  TTempDir dir;
  const auto entry = LoadBmp(dir, GetParam().Layout);
  ASSERT_EQ(entry->Class(), TFileClass::BmpFile);
  EXPECT_EQ(entry->FFileType, "");
  EXPECT_EQ(entry->FPixelSize, "3 X 2");
  EXPECT_EQ(entry->FPayload, Bytes(3 * 2 * 2, 0));
  EXPECT_TRUE(pictures::IsPicture(*entry));
}

TBmpLayout Palette8() {
  TBmpLayout layout;
  layout.Width = 3;
  layout.Height = 2;
  layout.BitsPerPixel = 8;
  layout.Palette = Bytes(256 * 4, 0xFF);  // every colour white: the payload must not care
  layout.Rows = {{1, 2, 3}, {4, 5, 6}};
  return layout;
}

TBmpLayout Rgb555() {
  TBmpLayout layout;
  layout.Width = 3;
  layout.Height = 2;
  layout.BitsPerPixel = 16;
  layout.Rows = {Bytes(6, 0xFF), Bytes(6, 0x7F)};
  return layout;
}

TBmpLayout BitFields32() {
  TBmpLayout layout;
  layout.Width = 3;
  layout.Height = 2;
  layout.BitsPerPixel = 32;
  layout.Compression = kBitFields;
  layout.Masks = {0xFF0000, 0xFF00, 0xFF};
  layout.Rows = {Bytes(12, 0xFF), Bytes(12, 0xFF)};
  return layout;
}

INSTANTIATE_TEST_SUITE_P(Formats, UnpackedFormat,
                         ::testing::Values(TZeroCase{"Palette8", Palette8()}, TZeroCase{"Rgb555", Rgb555()},
                                           TZeroCase{"BitFields32", BitFields32()}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::testing
