// Packing with dithering: areas keep their mean colour, a gradient's steps
// are broken up, and without dithering every payload stays exactly what it
// is without options.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "entry_helpers.h"
#include "jpeg_writer.h"
#include "pictures/payload_packing.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TDitherMode;
using pictures::TFitMode;
using pictures::TPanelFit;

// A 24-bit BMP whose pixel (x, y) has the colour colour(x, y) (red, green, blue).
template <class Colour>
Bytes Bmp24(int width, int height, Colour colour) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> c = colour(x, y);
      row.insert(row.end(), {c[2], c[1], c[0]});
    }
    layout.Rows.push_back(row);
  }
  return BuildBmp(layout);
}

std::unique_ptr<pictures::TFileInfo> Dithered(const TTempDir& dir, const Bytes& bmp, int width, int height,
                                              TDitherMode mode) {
  TPanelFit fit{width, height, {}};
  fit.Options.Dither = mode;
  return pictures::CreatePanelPicture(dir.Write("picture.bmp", bmp), fit);
}

class Dither : public ::testing::TestWithParam<TDitherMode> {};

TEST_P(Dither, FlatAreaKeepsItsMeanColourAsThePanelShowsIt) {
  TTempDir dir;
  // Levels between RGB565's steps, so the area needs two levels per channel.
  const std::array<std::uint8_t, 3> colour{100, 152, 37};
  const auto entry = Dithered(dir, Bmp24(64, 64, [&](int, int) { return colour; }), 64, 64, GetParam());
  const Bytes shown = pictures::ExpandPayloadToRgb(entry->FPayload);
  for (int c = 0; c < 3; ++c) {
    double sum = 0;
    std::set<std::uint8_t> levels;
    for (std::size_t i = static_cast<std::size_t>(c); i < shown.size(); i += 3) {
      sum += shown[i];
      levels.insert(shown[i]);
    }
    EXPECT_NEAR(sum / (64 * 64), colour[c], 1.0) << "channel " << c;
    EXPECT_GE(levels.size(), 2u) << "channel " << c << " was not dithered";
  }
}

// The widest run of neighbouring columns that are equal in every row.
int WidestBand(const pictures::TImgFile& picture) {
  const auto column = [&picture](int x) {
    Bytes words;
    for (int y = 0; y < picture.FHeight; ++y) {
      const std::size_t at = 2 * (static_cast<std::size_t>(y) * picture.FWidth + x);
      words.insert(words.end(), {picture.FPayload[at], picture.FPayload[at + 1]});
    }
    return words;
  };
  int widest = 1;
  int run = 1;
  for (int x = 1; x < picture.FWidth; ++x) {
    run = column(x) == column(x - 1) ? run + 1 : 1;
    widest = std::max(widest, run);
  }
  return widest;
}

// A grey ramp of all 256 levels, each 4 columns wide: undithered it falls
// into bands of 16 columns, one per red and blue level.
Bytes Ramp() {
  return Bmp24(1024, 16, [](int x, int) {
    const auto v = static_cast<std::uint8_t>(x / 4);
    return std::array<std::uint8_t, 3>{v, v, v};
  });
}

TEST_P(Dither, GradientShowsNoBandWiderThanThePattern) {
  TTempDir dir;
  const auto entry = Dithered(dir, Ramp(), 1024, 16, GetParam());
  EXPECT_LE(WidestBand(AsPicture(*entry)), 8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Dither, ::testing::Values(TDitherMode::Ordered, TDitherMode::Diffusion),
                         [](const auto& info) {
                           return std::string(info.param == TDitherMode::Ordered ? "Ordered" : "Diffusion");
                         });

TEST(NoDither, GradientBandsAsTheLowBitsAreCut) {
  // The measure above is not met by accident: without dithering the ramp
  // does band.
  TTempDir dir;
  const auto entry = Dithered(dir, Ramp(), 1024, 16, TDitherMode::None);
  EXPECT_EQ(WidestBand(AsPicture(*entry)), 16);
}

Bytes PngFile(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(LCDPIC_TESTDATA_DIR) / "png" / name;
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes StripedBmp565(int width, int height) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.BitsPerPixel = 16;
  layout.Compression = 3;
  layout.Masks = {0xF800, 0x07E0, 0x001F};
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(x * 37 + y), 0x9C});
    layout.Rows.push_back(row);
  }
  return BuildBmp(layout);
}

// Options at their defaults (and the picture at the panel's size): the
// payload is byte for byte the one loaded without options, 16-bit words
// copied as stored included.
TEST(NoDither, PanelSizedPictureKeepsItsPayloadExactly) {
  TTempDir dir;
  Bytes rgb;
  for (int i = 0; i < 13 * 11; ++i) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i * 7), 0x5A, 0x13});
  const std::vector<std::pair<std::string, Bytes>> files{
      {"gradient.bmp", GradientBmp24(13, 11)},
      {"words.bmp", StripedBmp565(13, 11)},
      {"photo.jpg", EncodeJpeg(13, 11, 3, rgb)},
      {"shot.png", PngFile("rgba16-interlaced.png")},
      {"grey.png", PngFile("grey4-trns.png")},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = dir.Write(name, bytes);
    const auto plain = pictures::CreateFileInfo(path);
    const auto forPanel = pictures::CreatePanelPicture(path, TPanelFit{13, 11, {}});
    EXPECT_EQ(forPanel->Class(), plain->Class()) << name;
    EXPECT_EQ(forPanel->FPayload, plain->FPayload) << name;
  }
}

TEST(NoDither, FittedPictureIsPackedWithTheLowBitsCut) {
  TTempDir dir;
  TPanelFit fit{20, 9, {}};
  fit.Options.Fit = TFitMode::Stretch;
  const auto entry = pictures::CreatePanelPicture(dir.Write("gradient.bmp", GradientBmp24(13, 11)), fit);
  const auto& picture = AsPicture(*entry);
  Bytes packed(20 * 9 * 2);
  pictures::PackBgr24(picture.FBitmap, packed);
  EXPECT_EQ(picture.FPayload, packed);
}

}  // namespace
}  // namespace lcdpic::testing
