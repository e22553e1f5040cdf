// The payload the board receives, byte for byte, from pictures built here.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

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
        // A 16-bit word is stored low byte first and goes high byte first.
        TPixelCase{"RedWord16", 16, {0x00, 0xF8}, {0xF8, 0x00}},
        TPixelCase{"WhiteWord16", 16, {0xFF, 0xFF}, {0xFF, 0xFF}},
        TPixelCase{"Word11AA16", 16, {0xAA, 0x11}, {0x11, 0xAA}}),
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

TEST(PayloadPadding, Widths1To4Send16BitWordsHighByteFirst) {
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
      for (int x = 0; x < width; ++x) {
        row.insert(row.end(), {static_cast<std::uint8_t>(0x10 * y + x), 0xA5});
        expected.insert(expected.end(), {0xA5, static_cast<std::uint8_t>(0x10 * y + x)});
      }
      layout.Rows.push_back(row);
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

// Every pixel format a BMP can be read in is sent in its colours, and its
// kind says which format it is. Three pixels each, worked out by hand.
struct TPackedFormatCase {
  const char* Name;
  TBmpLayout Layout;
  TFileClass Class;
  const char* Kind;
  Bytes Payload;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TPackedFormatCase& c, std::ostream* os) { *os << c.Name; }

// Colour-table entries (blue, green, red, 0) of the colours given as red,
// green, blue.
Bytes Table(std::initializer_list<std::array<std::uint8_t, 3>> colours) {
  Bytes table;
  for (const auto& c : colours) table.insert(table.end(), {c[2], c[1], c[0], 0});
  return table;
}

TBmpLayout ThreeWide(int bitsPerPixel, Bytes row, std::uint32_t compression = 0) {
  TBmpLayout layout;
  layout.Width = 3;
  layout.BitsPerPixel = bitsPerPixel;
  layout.Compression = compression;
  layout.Rows = {std::move(row)};
  return layout;
}

TBmpLayout WithTable(TBmpLayout layout, Bytes table) {
  layout.Palette = std::move(table);
  return layout;
}

TBmpLayout WithMasks(TBmpLayout layout, std::vector<std::uint32_t> masks) {
  layout.Compression = kBitFields;
  layout.Masks = std::move(masks);
  return layout;
}

// Run-length data: the row's runs, then end of line and end of picture.
TBmpLayout RunLength(int bitsPerPixel, Bytes runs, Bytes table) {
  TBmpLayout layout = WithTable(ThreeWide(bitsPerPixel, {}, bitsPerPixel == 8 ? 1 : 2), std::move(table));
  layout.Rows.clear();
  runs.insert(runs.end(), {0, 0, 0, 1});
  layout.RawPixels = std::move(runs);
  return layout;
}

const Bytes kRedGreenBlue{0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F};

class EveryBmpFormat : public ::testing::TestWithParam<TPackedFormatCase> {};

TEST_P(EveryBmpFormat, IsSentInItsColoursAndNamed) {
  TTempDir dir;
  const auto entry = LoadBmp(dir, GetParam().Layout);
  EXPECT_EQ(entry->Class(), GetParam().Class);
  EXPECT_EQ(entry->FFileType, GetParam().Kind);
  EXPECT_EQ(entry->FPixelSize, "3 X 1");
  EXPECT_EQ(entry->FPayload, GetParam().Payload);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryBmpFormat,
    ::testing::Values(
        // Palette pixels fill each byte from its top bits.
        TPackedFormatCase{"Palette1", WithTable(ThreeWide(1, {0xA0}), Table({{0, 0, 0}, {0xFF, 0, 0}})),
                    TFileClass::BmpFile, "BMP 1位", {0xF8, 0x00, 0x00, 0x00, 0xF8, 0x00}},
        TPackedFormatCase{"Palette2",
                    WithTable(ThreeWide(2, {0x6C}), Table({{0, 0, 0}, {0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}})),
                    TFileClass::BmpFile, "BMP 2位", kRedGreenBlue},
        TPackedFormatCase{"Palette4", WithTable(ThreeWide(4, {0x12, 0x00}), Table({{0, 0, 0}, {0, 0xFF, 0}, {0x12, 0x34, 0x56}})),
                    TFileClass::BmpFile, "BMP 4位", {0x07, 0xE0, 0x11, 0xAA, 0x00, 0x00}},
        TPackedFormatCase{"Palette8",
                    WithTable(ThreeWide(8, {3, 1, 2}), Table({{0, 0, 0}, {0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}, {0x12, 0x34, 0x56}})),
                    TFileClass::BmpFile, "BMP 8位", {0x11, 0xAA, 0x00, 0x1F, 0xFF, 0xFF}},
        TPackedFormatCase{"RunLength8", RunLength(8, {2, 1, 1, 2}, Table({{0, 0, 0}, {0xFF, 0, 0}, {0, 0, 0xFF}})),
                    TFileClass::BmpFile, "BMP 8位 RLE", {0xF8, 0x00, 0xF8, 0x00, 0x00, 0x1F}},
        TPackedFormatCase{"RunLength4", RunLength(4, {3, 0x12}, Table({{0, 0, 0}, {0xFF, 0, 0}, {0, 0xFF, 0}})),
                    TFileClass::BmpFile, "BMP 4位 RLE", {0xF8, 0x00, 0x07, 0xE0, 0xF8, 0x00}},
        // 5-5-5 without masks: each 5-bit level keeps its value, green's
        // widened to 6 bits by repeating its top bit (level 16 becomes 33).
        TPackedFormatCase{"Rgb555", ThreeWide(16, {0x00, 0x7C, 0x00, 0x02, 0x01, 0x00}), TFileClass::BmpFile,
                    "BMP 16位 5-5-5", {0xF8, 0x00, 0x04, 0x20, 0x00, 0x01}},
        TPackedFormatCase{"Rgb444", WithMasks(ThreeWide(16, {0x00, 0x0F, 0xF0, 0x00, 0x0F, 0x00}), {0x0F00, 0x00F0, 0x000F}),
                    TFileClass::BmpFile, "BMP 16位 4-4-4", kRedGreenBlue},
        // Green where RGB565 has it, red and blue swapped: still the 5-6-5
        // class, packed from its colours.
        TPackedFormatCase{"Bgr565", WithMasks(ThreeWide(16, {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8}), {0x001F, 0x07E0, 0xF800}),
                    TFileClass::BmpFile16, "16位BMP", kRedGreenBlue},
        TPackedFormatCase{"BitFields32",
                    WithMasks(ThreeWide(32, {0x56, 0x34, 0x12, 0x00, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}),
                              {0xFF0000, 0xFF00, 0xFF}),
                    TFileClass::BmpFile, "BMP 32位 8-8-8", {0x11, 0xAA, 0xF8, 0x00, 0x00, 0x1F}},
        TPackedFormatCase{"TenBitFields32",
                    WithMasks(ThreeWide(32, {0, 0, 0xF0, 0x3F, 0, 0xFC, 0x0F, 0, 0xFF, 0x03, 0, 0}),
                              {0x3FF00000, 0x000FFC00, 0x000003FF}),
                    TFileClass::BmpFile, "BMP 32位 10-10-10", kRedGreenBlue}),
    [](const auto& info) { return std::string(info.param.Name); });

// A 16-bit file prepared with the board's byte order is sent as stored when
// asked, and what is done to it (here a half turn) works on the colours the
// board shows.
TEST(Bmp16AsStored, SendsTheStoredBytesAndTurnsTheirColours) {
  TBmpLayout layout = WithMasks(ThreeWide(16, {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F}), kMasks565);
  TTempDir dir;
  const std::string file = dir.Write("prepared.bmp", BuildBmp(layout));
  pictures::TPanelFit fit{3, 1, {}};
  fit.Options.Bmp16AsStored = true;
  EXPECT_EQ(pictures::CreatePanelPicture(file, fit)->FPayload, kRedGreenBlue);
  fit.Options.Rotate = 180;
  EXPECT_EQ(pictures::CreatePanelPicture(file, fit)->FPayload, (Bytes{0x00, 0x1F, 0x07, 0xE0, 0xF8, 0x00}));
  EXPECT_EQ(pictures::CreateFileInfo(file)->FPayload, (Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}))
      << "without the option the words are read as little-endian values";
}

}  // namespace
}  // namespace lcdpic::testing
