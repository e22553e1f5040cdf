// Rotation and fitting of a picture to a panel, on small pictures whose
// every pixel is known, loaded from real files as the command line loads
// them for a panel.
#include <gtest/gtest.h>

#include "entry_helpers.h"
#include "jpeg_writer.h"
#include "png_writer.h"
#include "pictures/fit_scale.h"
#include "pictures/jpeg_dct_scale.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TFitMode;
using pictures::TPanelFit;
using pictures::TRgb;

// A 24-bit BMP from rows of colours, top row first.
Bytes Bmp24(const std::vector<std::vector<TRgb>>& rows) {
  // BMP pixels are stored blue, green, red, so each colour is written in that order. The width is
  // taken from the first row, so every row must be as long.
  TBmpLayout layout;
  layout.Width = static_cast<int>(rows[0].size());
  layout.Height = static_cast<int>(rows.size());
  for (const auto& colours : rows) {
    Bytes row;
    for (const TRgb& c : colours) row.insert(row.end(), {c.Blue, c.Green, c.Red});
    layout.Rows.push_back(row);
  }
  return BuildBmp(layout);
}

// height rows, each of width copies of one colour.
std::vector<std::vector<TRgb>> Flat(int width, int height, TRgb colour) {
  return std::vector<std::vector<TRgb>>(static_cast<std::size_t>(height),
                                        std::vector<TRgb>(static_cast<std::size_t>(width), colour));
}

// Rotate is in degrees; every other option in Options keeps its default.
TPanelFit Panel(int width, int height, TFitMode fit = TFitMode::Exact, int rotate = 0) {
  TPanelFit panel{width, height, {}};
  panel.Options.Fit = fit;
  panel.Options.Rotate = rotate;
  return panel;
}

// The loaded entry is stored in holder, so the returned reference stays valid only while holder
// lives. CreatePanelPicture applies the turn and the fit while loading.
const pictures::TImgFile& Fitted(std::unique_ptr<pictures::TFileInfo>& holder, const TTempDir& dir,
                                 const std::string& name, const Bytes& file, const TPanelFit& panel) {
  holder = pictures::CreatePanelPicture(dir.Write(name, file), panel);
  return AsPicture(*holder);
}

// The payload as RGB565 words, rows from the top.
std::vector<std::vector<unsigned>> Words(const pictures::TImgFile& picture) {
  std::vector<std::vector<unsigned>> rows(static_cast<std::size_t>(picture.FHeight));
  for (int y = 0; y < picture.FHeight; ++y) {
    for (int x = 0; x < picture.FWidth; ++x) {
      // Each pixel is two payload bytes, high byte first: in a 4-wide picture, pixel (1, 1) starts
      // at byte 2 * (1 * 4 + 1) = 10.
      const std::size_t at = 2 * (static_cast<std::size_t>(y) * picture.FWidth + x);
      rows[static_cast<std::size_t>(y)].push_back((picture.FPayload[at] << 8) | picture.FPayload[at + 1]);
    }
  }
  return rows;
}

// Pixel (x, y) of the decoded picture as red, green, blue.
TRgb At(const pictures::TImgFile& picture, int x, int y) {
  // Each bitmap row holds three bytes a pixel in blue, green, red order, so they are read back
  // reversed.
  const std::uint8_t* p = picture.FBitmap.ScanLine(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

// A 4 x 2 picture of eight pixels a..h, each a red level of its own (a = 0
// ... h = 7), so a payload word is its letter shifted into red's bits.
//   a b c d
//   e f g h
std::uint8_t LetterRed(int letter) { return static_cast<std::uint8_t>(letter * 8); }

// Letter i goes to row i / 4, so a..d fill the top row and e..h the bottom one.
Bytes Letters() {
  std::vector<std::vector<TRgb>> rows(2);
  for (int i = 0; i < 8; ++i) rows[i / 4].push_back({LetterRed(i), 0, 0});
  return Bmp24(rows);
}

// The same picture in the other formats a turn starts from: each is taken a
// row at a time, in its own layout.
struct TLetterFile {
  const char* Name;  // the file's name, which gives its kind
  Bytes File;
  // Whether its kind's own payload is the colours high byte first; a
  // picture neither turned nor fitted keeps its kind's own payload.
  bool OwnPayloadIsColours = true;
};

// The letters six ways: bottom-up 24-bit, top-down 24-bit (negative height), 32-bit with an extra
// byte of 0x80, 16-bit 5-6-5 bit fields, 8-bit palette indices, and RGB PNG.
std::vector<TLetterFile> LetterFiles() {
  TBmpLayout topDown;
  topDown.Width = 4;
  topDown.Height = -2;
  TBmpLayout bgra = topDown;
  bgra.Height = 2;
  bgra.BitsPerPixel = 32;
  TBmpLayout words = bgra;
  words.BitsPerPixel = 16;
  words.Compression = pictures::kBiBitFields;
  words.Masks = {0xF800, 0x07E0, 0x001F};
  TBmpLayout palette = bgra;
  palette.BitsPerPixel = 8;
  Bytes rgb;
  for (int y = 0; y < 2; ++y) {
    Bytes row24, row32, row16, row8;
    for (int x = 0; x < 4; ++x) {
      const int letter = 4 * y + x;
      row24.insert(row24.end(), {0, 0, LetterRed(letter)});
      row32.insert(row32.end(), {0, 0, LetterRed(letter), 0x80});
      // Letter 5 gives the bytes 0x00, 0x28, the word 0x2800, which is 5 << 11: red holds the
      // letter, green and blue are zero.
      row16.insert(row16.end(), {0, static_cast<std::uint8_t>(letter << 3)});  // red's 5 bits, low byte first
      row8.push_back(static_cast<std::uint8_t>(letter));
      // Eight entries collect over the two rows, each blue, green, red, then a spare byte, so
      // palette index i shows LetterRed(i).
      palette.Palette.insert(palette.Palette.end(), {0, 0, LetterRed(letter), 0});
      rgb.insert(rgb.end(), {LetterRed(letter), 0, 0});
    }
    topDown.Rows.push_back(row24);
    bgra.Rows.push_back(row32);
    words.Rows.push_back(row16);
    palette.Rows.push_back(row8);
  }
  // The 16-bit and palette files are marked false, so the unturned case skips them; every other
  // case checks all six.
  return {{"bottom-up.bmp", Letters()},
          {"top-down.bmp", BuildBmp(topDown)},
          {"bgra.bmp", BuildBmp(bgra)},
          {"words.bmp", BuildBmp(words), false},
          {"palette.bmp", BuildBmp(palette), false},
          {"letters.png", EncodePng(4, 2, 3, rgb)}};
}

// One turn: Rotate in degrees, the panel size after the turn, and the letter expected at each
// position, rows from the top.
struct TTurnCase {
  const char* Name;
  int Rotate;
  int Width;
  int Height;
  std::vector<std::vector<unsigned>> Letters;  // 0 = a ... 7 = h
};

void PrintTo(const TTurnCase& c, std::ostream* os) { *os << c.Name; }

class Turn : public ::testing::TestWithParam<TTurnCase> {};

TEST_P(Turn, MovesEveryPixelClockwiseWhateverTheFormat) {
  std::vector<std::vector<unsigned>> expected = GetParam().Letters;
  for (auto& row : expected) {
    // A letter shifted by 11 is its 5-6-5 word: red LetterRed(3) = 24 keeps 24 >> 3 = 3 in bits 11
    // to 15, giving 0x1800.
    for (unsigned& letter : row) letter <<= 11;
  }
  TTempDir dir;
  for (const TLetterFile& file : LetterFiles()) {
    if (GetParam().Rotate == 0 && !file.OwnPayloadIsColours) continue;
    SCOPED_TRACE(file.Name);
    std::unique_ptr<pictures::TFileInfo> holder;
    // In Exact mode the panel equals the turned size, so nothing is scaled and every word must
    // equal its letter exactly.
    const auto& picture = Fitted(holder, dir, file.Name, file.File,
                                 Panel(GetParam().Width, GetParam().Height, TFitMode::Exact, GetParam().Rotate));
    ASSERT_EQ(picture.FWidth, GetParam().Width);
    ASSERT_EQ(picture.FHeight, GetParam().Height);
    EXPECT_EQ(picture.FPixelSize, std::to_string(GetParam().Width) + " X " + std::to_string(GetParam().Height));
    EXPECT_EQ(Words(picture), expected);
  }
}

// A clockwise quarter turn reads the left column bottom to top into the first row (e then a, so
// {4, 0}); three quarters reads the right column top to bottom ({3, 7}).
INSTANTIATE_TEST_SUITE_P(Quarters, Turn,
                         ::testing::Values(TTurnCase{"None", 0, 4, 2, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
                                           TTurnCase{"Quarter", 90, 2, 4, {{4, 0}, {5, 1}, {6, 2}, {7, 3}}},
                                           TTurnCase{"Half", 180, 4, 2, {{7, 6, 5, 4}, {3, 2, 1, 0}}},
                                           TTurnCase{"ThreeQuarters", 270, 2, 4, {{3, 7}, {2, 6}, {1, 5}, {0, 4}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Turned 90 degrees, the 4 x 2 picture is 2 X 4, which Exact refuses instead of scaling; the
// message gives the turned picture size first.
TEST(Fit, ExactRefusesAnotherSizeAfterTheTurn) {
  TTempDir dir;
  const std::string path = dir.Write("letters.bmp", Letters());
  try {
    pictures::CreatePanelPicture(path, Panel(4, 2, TFitMode::Exact, 90));
    ADD_FAILURE() << "a turned 4 x 2 picture fitted exactly into 4 x 2";
  } catch (const pictures::TLoadError& e) {
    EXPECT_STREQ(e.what(), "the picture is 2 X 4, the panel 4 X 2");
  }
}

// Expected holds both the part of the picture that is taken (the From fields) and the rectangle it
// fills in the panel.
struct TPlaceCase {
  const char* Name;
  pictures::TPictureSize Picture;
  pictures::TPictureSize Panel;
  TFitMode Mode;
  pictures::TPlacement Expected;
};

void PrintTo(const TPlaceCase& c, std::ostream* os) { *os << c.Name; }

class Place : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(Place, KeepsTheAspectAndCentres) {
  // The From fields are doubles, compared with EXPECT_DOUBLE_EQ; the panel rectangle is whole
  // pixels.
  const pictures::TPlacement got = pictures::PlaceInPanel(GetParam().Picture, GetParam().Panel, GetParam().Mode);
  const pictures::TPlacement& want = GetParam().Expected;
  EXPECT_DOUBLE_EQ(got.FromX, want.FromX);
  EXPECT_DOUBLE_EQ(got.FromY, want.FromY);
  EXPECT_DOUBLE_EQ(got.FromWidth, want.FromWidth);
  EXPECT_DOUBLE_EQ(got.FromHeight, want.FromHeight);
  EXPECT_EQ(got.X, want.X);
  EXPECT_EQ(got.Y, want.Y);
  EXPECT_EQ(got.Width, want.Width);
  EXPECT_EQ(got.Height, want.Height);
}

// Contain scales by the smaller ratio: 4000 x 3000 into 800 x 480 uses 480 / 3000, giving 640 x
// 480 with 80 columns of bars on each side. Cover scales by the larger ratio, 800 / 4000, and
// crops the source to 480 / 0.2 = 2400 rows from row 300. Stretch maps the whole picture onto the
// whole panel.
INSTANTIATE_TEST_SUITE_P(
    Modes, Place,
    ::testing::Values(
        TPlaceCase{"ContainWideInSquare", {8, 4}, {4, 4}, TFitMode::Contain, {0, 0, 8, 4, 0, 1, 4, 2}},
        // An odd leftover: the extra row of bars goes below the picture.
        TPlaceCase{"ContainOddBars", {8, 4}, {6, 6}, TFitMode::Contain, {0, 0, 8, 4, 0, 1, 6, 3}},
        TPlaceCase{"ContainTallInWide", {4, 8}, {6, 6}, TFitMode::Contain, {0, 0, 4, 8, 1, 0, 3, 6}},
        TPlaceCase{"ContainEnlarges", {2, 1}, {320, 240}, TFitMode::Contain, {0, 0, 2, 1, 0, 40, 320, 160}},
        TPlaceCase{"ContainPhoto", {4000, 3000}, {800, 480}, TFitMode::Contain, {0, 0, 4000, 3000, 80, 0, 640, 480}},
        TPlaceCase{"CoverPhoto", {4000, 3000}, {800, 480}, TFitMode::Cover, {0, 300, 4000, 2400, 0, 0, 800, 480}},
        TPlaceCase{"CoverTall", {2, 6}, {2, 2}, TFitMode::Cover, {0, 2, 2, 2, 0, 0, 2, 2}},
        TPlaceCase{"Stretch", {4000, 3000}, {800, 480}, TFitMode::Stretch, {0, 0, 4000, 3000, 0, 0, 800, 480}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An 8 x 4 picture in a 4 x 4 panel becomes 4 x 2.
TEST(Fit, ContainShowsBarsOfTheBackgroundAroundTheWholePicture) {
  TTempDir dir;
  std::unique_ptr<pictures::TFileInfo> holder;
  TPanelFit panel = Panel(4, 4, TFitMode::Contain);
  panel.Options.Background = {0, 0, 0xFF};
  // A 2:1 picture in a 1:1 panel: 4 x 2 of picture, one row of bars above
  // and below.
  const auto& picture = Fitted(holder, dir, "wide.bmp", Bmp24(Flat(8, 4, {0xF8, 0x80, 0})), panel);
  // The background {0, 0, 0xFF} is full blue, the low five bits in 5-6-5.
  const unsigned bar = 0x001F;
  // Red 0xF8 >> 3 = 31 goes into bits 11 to 15 and green 0x80 >> 2 = 32 into bits 5 to 10: 0xF800
  // | 0x0400 = 0xFC00.
  const unsigned red = (0xF8 >> 3 << 11) | (0x80 >> 2 << 5);
  EXPECT_EQ(Words(picture), (std::vector<std::vector<unsigned>>{
                                {bar, bar, bar, bar}, {red, red, red, red}, {red, red, red, red}, {bar, bar, bar, bar}}));
}

TEST(Fit, CoverKeepsTheCentre) {
  TTempDir dir;
  std::unique_ptr<pictures::TFileInfo> holder;
  // Thirds: red, green, blue; a square panel keeps the middle third.
  std::vector<std::vector<TRgb>> rows(2);
  for (auto& row : rows) {
    for (const TRgb c : {TRgb{255, 0, 0}, TRgb{0, 255, 0}, TRgb{0, 0, 255}}) row.insert(row.end(), 2, c);
  }
  const auto& picture = Fitted(holder, dir, "thirds.bmp", Bmp24(rows), Panel(2, 2, TFitMode::Cover));
  // The 6 x 2 picture into a 2 x 2 panel keeps columns 2 and 3, pure green, which is 0x07E0.
  EXPECT_EQ(Words(picture), (std::vector<std::vector<unsigned>>{{0x07E0, 0x07E0}, {0x07E0, 0x07E0}}));
}

TEST(Fit, ShrinkingAveragesTheAreaEachPixelCovers) {
  TTempDir dir;
  std::unique_ptr<pictures::TFileInfo> holder;
  // A 1-pixel checkerboard of black and white: a sampler would keep black
  // or white, an area average gives mid grey everywhere.
  std::vector<std::vector<TRgb>> rows(8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) rows[y].push_back((x + y) % 2 == 0 ? TRgb{255, 255, 255} : TRgb{0, 0, 0});
  }
  // Here 8 x 8 goes into 2 x 4, so each output pixel covers 4 x 2 source pixels, half white and
  // half black. Their mean is 127.5, and a tolerance of 1 allows for rounding.
  const auto& picture = Fitted(holder, dir, "checks.bmp", Bmp24(rows), Panel(2, 4, TFitMode::Stretch));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 2; ++x) {
      const TRgb c = At(picture, x, y);
      EXPECT_NEAR(c.Red, 127.5, 1) << x << ", " << y;
      EXPECT_NEAR(c.Green, 127.5, 1) << x << ", " << y;
    }
  }
}

TEST(Fit, FlatColourStaysFlatShrunkAndEnlarged) {
  TTempDir dir;
  const TRgb colour{0x30, 0xA0, 0x58};
  struct TCase {
    int Width, Height;
    TFitMode Mode;
  };
  // Any weighted mix whose weights sum to one leaves a flat colour unchanged. Enlarging (40 x 30),
  // shrinking (3 x 2) and an uneven cover (9 x 5) must all return the exact colour. At reads the
  // 8-bit bitmap, not the 5-6-5 payload, so no precision is lost in the comparison.
  for (const TCase c : {TCase{40, 30, TFitMode::Stretch}, TCase{40, 30, TFitMode::Cover}, TCase{3, 2, TFitMode::Contain},
                        TCase{9, 5, TFitMode::Cover}}) {
    std::unique_ptr<pictures::TFileInfo> holder;
    const auto& picture = Fitted(holder, dir, "flat.bmp", Bmp24(Flat(7, 5, colour)), Panel(c.Width, c.Height, c.Mode));
    ASSERT_EQ(picture.FWidth, c.Width);
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) ASSERT_EQ(At(picture, x, y), colour) << c.Width << "x" << c.Height;
    }
  }
}

TEST(Fit, EnlargingInterpolatesBetweenNeighbours) {
  TTempDir dir;
  std::unique_ptr<pictures::TFileInfo> holder;
  // Black beside white, four times as wide: a ramp, not two blocks.
  const auto& picture = Fitted(holder, dir, "two.bmp", Bmp24({{{0, 0, 0}, {255, 255, 255}}}),
                               Panel(8, 1, TFitMode::Stretch));
  // Red must never fall from left to right, and at least two pixels must lie strictly between
  // near-black and near-white. Nearest-neighbour scaling would give two blocks of four and none
  // between.
  int between = 0;
  for (int x = 0; x < 8; ++x) {
    const int red = At(picture, x, 0).Red;
    if (x > 0) {
      EXPECT_GE(red, At(picture, x - 1, 0).Red);
    }
    if (red > 8 && red < 247) ++between;
  }
  EXPECT_GE(between, 2);
}

// Denominator is the n of a 1/n reduced JPEG decode that ChooseDctScale must pick.
struct TScaleCase {
  const char* Name;
  pictures::TPictureSize Full;
  TPanelFit Panel;
  int Denominator;
};

void PrintTo(const TScaleCase& c, std::ostream* os) { *os << c.Name; }

class DctScale : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(DctScale, LargestThatStillLeavesThePanelsPixels) {
  EXPECT_EQ(pictures::ChooseDctScale(GetParam().Full, GetParam().Panel), GetParam().Denominator);
}

// 4000 x 3000 at 1/4 is 1000 x 750, still larger than 800 x 480, while 1/8 would be too small.
// Turned, the panel needs 800 of the picture's 3000-pixel side scaled by 800 / 3000, so about 1067
// of its 4000; 1/4 leaves 1000 and fails, so 1/2 is chosen. 1599 / 2 falls short of 800, and Exact
// never scales, so both give 1.
INSTANTIATE_TEST_SUITE_P(
    Photos, DctScale,
    ::testing::Values(TScaleCase{"CoverQuarter", {4000, 3000}, Panel(800, 480, TFitMode::Cover), 4},
                      TScaleCase{"ContainQuarter", {4000, 3000}, Panel(800, 480, TFitMode::Contain), 4},
                      TScaleCase{"SmallPanelEighth", {4000, 3000}, Panel(320, 240, TFitMode::Stretch), 8},
                      TScaleCase{"TurnedHalf", {4000, 3000}, Panel(800, 480, TFitMode::Cover, 90), 2},
                      TScaleCase{"JustShortOfHalf", {1599, 1200}, Panel(800, 600, TFitMode::Stretch), 1},
                      TScaleCase{"ExactHalf", {1600, 1200}, Panel(800, 600, TFitMode::Stretch), 2},
                      TScaleCase{"ExactNeverScaled", {1600, 1200}, Panel(1600, 1200), 1},
                      TScaleCase{"Enlarged", {100, 80}, Panel(800, 480, TFitMode::Cover), 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Fit, ReducedJpegDecodeStillGivesThePicturesColours) {
  TTempDir dir;
  // Left half red, right half blue, 640 x 480: decoded at 1/8 for 80 x 60.
  Bytes pixels;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) pixels.insert(pixels.end(), {x < 320 ? std::uint8_t{255} : std::uint8_t{0}, 0,
                                                               x < 320 ? std::uint8_t{0} : std::uint8_t{255}});
  }
  std::unique_ptr<pictures::TFileInfo> holder;
  const auto& picture =
      Fitted(holder, dir, "halves.jpg", EncodeJpeg(640, 480, 3, pixels), Panel(80, 60, TFitMode::Cover));
  ASSERT_EQ(picture.FPixelSize, "80 X 60");
  // The sample points at x 10 and x 70 lie far from the colour edge at x 40, out of reach of the
  // blur across it; bounds of 240 and 16 allow for JPEG loss.
  EXPECT_GE(At(picture, 10, 30).Red, 240);
  EXPECT_LE(At(picture, 10, 30).Blue, 16);
  EXPECT_GE(At(picture, 70, 30).Blue, 240);
  EXPECT_LE(At(picture, 70, 30).Red, 16);
}

}  // namespace
}  // namespace lcdpic::testing
