// Which entry class a file becomes: by name first, then by BMP pixel format.
#include <gtest/gtest.h>

#include "entry_helpers.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TFileClass;
using pictures::TFileInfo;

struct TNameCase {
  const char* Name;
  const char* FileName;
  TFileClass Expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.Name; }

class ClassByName : public ::testing::TestWithParam<TNameCase> {};

// None of these names exists: the choice must come from the name alone.
TEST_P(ClassByName, ComesFromTheLowerCasedName) {
  EXPECT_EQ(TFileInfo::GetFileClass(GetParam().FileName), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClassByName,
    ::testing::Values(TNameCase{"Bin", "data.bin", TFileClass::BinFile},
                      TNameCase{"BinUpper", "DATA.BIN", TFileClass::BinFile},
                      TNameCase{"BinInFolder", "D:\\pics.bin\\a.bmp", TFileClass::BinFile},
                      TNameCase{"BinBeforeBmp", "a.bin.bmp", TFileClass::BinFile},
                      TNameCase{"BinAsSubstring", "a.binary", TFileClass::BinFile},
                      TNameCase{"JpgAfterBmp", "a.bmp.jpg", TFileClass::JpgFile},
                      TNameCase{"JpgUpper", "photo.JPG", TFileClass::JpgFile},
                      TNameCase{"Jpeg", "photo.jpeg", TFileClass::JpgFile},
                      TNameCase{"JpegMixedCase", "photo.JpEg", TFileClass::JpgFile},
                      TNameCase{"Jpe", "photo.jpe", TFileClass::FileInfo},
                      TNameCase{"Png", "photo.png", TFileClass::PngFile},
                      TNameCase{"PngUpper", "SHOT.PNG", TFileClass::PngFile},
                      TNameCase{"JpgBeforePng", "a.png.jpg", TFileClass::JpgFile},
                      TNameCase{"Gif", "anim.gif", TFileClass::FileInfo},
                      TNameCase{"NoExtension", "readme", TFileClass::FileInfo}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TFormatCase {
  const char* Name;
  TBmpLayout Layout;
  TFileClass Expected;
  const char* Kind;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Name; }

TBmpLayout Format(int bpp, std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {},
                std::uint32_t headerSize = 40) {
  TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 2;
  layout.BitsPerPixel = bpp;
  layout.Compression = compression;
  layout.Masks = std::move(masks);
  layout.HeaderSize = headerSize;
  if (bpp <= 8) layout.Palette = Bytes((std::size_t{1} << bpp) * (headerSize == 12 ? 3 : 4), 0x40);
  const std::size_t rowBytes = (2 * static_cast<std::size_t>(bpp) + 7) / 8;
  layout.Rows = {Bytes(rowBytes, 0x11), Bytes(rowBytes, 0x22)};
  return layout;
}

TBmpLayout Rle8() {
  TBmpLayout layout = Format(8, 1);
  layout.Rows.clear();
  layout.RawPixels = {2, 1, 0, 0, 2, 1, 0, 1};
  return layout;
}

class ClassByFormat : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(ClassByFormat, ChoosesThePacker) {
  TTempDir dir;
  const std::string path = dir.Write("p.bmp", BuildBmp(GetParam().Layout));
  EXPECT_EQ(TFileInfo::GetFileClass(path), GetParam().Expected);
  const auto entry = pictures::CreateFileInfo(path);
  EXPECT_EQ(entry->Class(), GetParam().Expected);
  EXPECT_EQ(entry->FFileType, GetParam().Kind);
  EXPECT_EQ(entry->FPixelSize, "2 X 2");
}

const std::vector<std::uint32_t> k565{0xF800, 0x07E0, 0x001F};

INSTANTIATE_TEST_SUITE_P(
    Formats, ClassByFormat,
    ::testing::Values(
        TFormatCase{"Bits16Masks565", Format(16, 3, k565), TFileClass::BmpFile16, "16位BMP"},
        TFormatCase{"Bits16Masks565InV4Header", Format(16, 3, {0xF800, 0x07E0, 0x001F, 0}, 108),
                    TFileClass::BmpFile16, "16位BMP"},
        TFormatCase{"Bits16GreenMaskDecides", Format(16, 3, {0x001F, 0x07E0, 0xF800}), TFileClass::BmpFile16,
                    "16位BMP"},
        TFormatCase{"Bits16Plain555", Format(16), TFileClass::BmpFile, "BMP 16位 5-5-5"},
        TFormatCase{"Bits16Masks555", Format(16, 3, {0x7C00, 0x03E0, 0x001F}), TFileClass::BmpFile,
                    "BMP 16位 5-5-5"},
        TFormatCase{"Bits24", Format(24), TFileClass::BmpFile24, "24位BMP"},
        TFormatCase{"Bits24CoreHeader", Format(24, 0, {}, 12), TFileClass::BmpFile24, "24位BMP"},
        TFormatCase{"Bits24V5Header", Format(24, 0, {}, 124), TFileClass::BmpFile24, "24位BMP"},
        TFormatCase{"Bits32Plain", Format(32), TFileClass::BmpFile32, "32位BMP"},
        TFormatCase{"Bits32Masks", Format(32, 3, {0xFF0000, 0xFF00, 0xFF}), TFileClass::BmpFile,
                    "BMP 32位 8-8-8"},
        TFormatCase{"Palette1", Format(1), TFileClass::BmpFile, "BMP 1位"},
        TFormatCase{"Palette4", Format(4), TFileClass::BmpFile, "BMP 4位"},
        TFormatCase{"Palette8", Format(8), TFileClass::BmpFile, "BMP 8位"},
        TFormatCase{"Palette8CoreHeader", Format(8, 0, {}, 12), TFileClass::BmpFile, "BMP 8位"},
        TFormatCase{"RunLength8", Rle8(), TFileClass::BmpFile, "BMP 8位 RLE"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ClassByNameOnDisk, BmpMatchIgnoresAsciiCase) {
  TTempDir dir;
  const std::string path = dir.Write("Logo.BMP", BuildBmp(Format(24)));
  EXPECT_EQ(TFileInfo::GetFileClass(path), TFileClass::BmpFile24);
}

}  // namespace
}  // namespace lcdpic::testing
