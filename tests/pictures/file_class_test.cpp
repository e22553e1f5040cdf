// Which entry class a file becomes: by its name's own extension first, then
// by BMP pixel format.
#include <gtest/gtest.h>

#include <filesystem>

#include "entry_helpers.h"
#include "jpeg_writer.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::TFileClass;
using pictures::TFileInfo;
using pictures::TNameKind;

// One row of the name table: FileName goes to NameKindOf exactly as written, and Expected is the
// kind that name alone must give.
struct TNameCase {
  const char* Name;
  const char* FileName;
  TNameKind Expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TNameCase& c, std::ostream* os) { *os << c.Name; }

// Each row runs as its own test, named by the lambda passed to INSTANTIATE_TEST_SUITE_P instead of
// by its index.
class ClassByName : public ::testing::TestWithParam<TNameCase> {};

// None of these names exists: the choice must come from the name alone, by
// its own extension; folders and earlier dots play no part.
TEST_P(ClassByName, ComesFromTheNamesOwnExtension) {
  // Only the text after the last dot of the last path part counts, with either separator:
  // "D:\\pics.bin\\a.bmp" gives Bmp though a folder ends in .bin, and "pics.bin\\readme" gives
  // Other because its last part has no dot at all.
  EXPECT_EQ(pictures::NameKindOf(GetParam().FileName), GetParam().Expected);
}

// Case is ignored, but the extension must match whole: "a.binary" and "photo.jpe" are Other, and
// so is "photo.jpg." whose text after the last dot is empty.
INSTANTIATE_TEST_SUITE_P(
    Names, ClassByName,
    ::testing::Values(TNameCase{"Bin", "data.bin", TNameKind::Bin},
                      TNameCase{"BinUpper", "DATA.BIN", TNameKind::Bin},
                      TNameCase{"BmpInBinFolderWindows", "D:\\pics.bin\\a.bmp", TNameKind::Bmp},
                      TNameCase{"JpgInBinFolder", "old.bin/x.jpg", TNameKind::Jpeg},
                      TNameCase{"BmpAfterBin", "a.bin.bmp", TNameKind::Bmp},
                      TNameCase{"BmpInPngFolder", "x.png.d/pic.bmp", TNameKind::Bmp},
                      TNameCase{"BinAsPrefixOfExtension", "a.binary", TNameKind::Other},
                      TNameCase{"NoExtensionInBinFolder", "pics.bin/readme", TNameKind::Other},
                      TNameCase{"NoExtensionInBinFolderWindows", "pics.bin\\readme", TNameKind::Other},
                      TNameCase{"JpgAfterBmp", "a.bmp.jpg", TNameKind::Jpeg},
                      TNameCase{"JpgUpper", "photo.JPG", TNameKind::Jpeg},
                      TNameCase{"Jpeg", "photo.jpeg", TNameKind::Jpeg},
                      TNameCase{"JpegMixedCase", "photo.JpEg", TNameKind::Jpeg},
                      TNameCase{"Jpe", "photo.jpe", TNameKind::Other},
                      TNameCase{"Png", "photo.png", TNameKind::Png},
                      TNameCase{"PngUpper", "SHOT.PNG", TNameKind::Png},
                      TNameCase{"JpgAfterPng", "a.png.jpg", TNameKind::Jpeg},
                      TNameCase{"TrailingDot", "photo.jpg.", TNameKind::Other},
                      TNameCase{"Gif", "anim.gif", TNameKind::Other},
                      TNameCase{"NoExtension", "readme", TNameKind::Other}),
    [](const auto& info) { return std::string(info.param.Name); });

// The kind decides the class without reading the file, except for a BMP.
TEST(ClassByKind, EachKindGivesItsClassWithoutTheFile) {
  // None of these paths exists, so GetFileClass must answer from the name; the folder "old.bin" is
  // ignored and the file's own ".jpg" picks JpgFile.
  EXPECT_EQ(TFileInfo::GetFileClass("old.bin/x.jpg"), TFileClass::JpgFile);
  EXPECT_EQ(TFileInfo::GetFileClass("x.jpg/data.bin"), TFileClass::BinFile);
  EXPECT_EQ(TFileInfo::GetFileClass("x.bmp/shot.png"), TFileClass::PngFile);
  // A .txt name has no kind of its own and falls to the plain FileInfo class, the one that keeps
  // only name and size.
  EXPECT_EQ(TFileInfo::GetFileClass("x.png/notes.txt"), TFileClass::FileInfo);
}

// A JPEG kept in a folder named like a payload loads as the picture it is,
// not as a raw payload of the file's bytes.
TEST(ClassByNameOnDisk, AJpegInAFolderNamedBinIsAJpeg) {
  TTempDir dir;
  // The folder must exist before Write can place a file inside it.
  std::filesystem::create_directory(dir.Path() / "old.bin");
  const std::string path = dir.Write("old.bin/x.jpg", EncodeJpeg(2, 2, 3, Bytes(2 * 2 * 3, 0x80)));
  const auto entry = pictures::CreateFileInfo(path);
  // A pixel size of "2 X 2" shows the bytes were decoded as a JPEG; an entry holding them as a raw
  // payload would carry no pixel size.
  EXPECT_EQ(entry->Class(), TFileClass::JpgFile);
  EXPECT_EQ(entry->FPixelSize, "2 X 2");
}

// One BMP format row: Layout is built into p.bmp, Expected is the packer class and Kind is the
// exact type text the entry must show.
struct TFormatCase {
  const char* Name;
  TBmpLayout Layout;
  TFileClass Expected;
  const char* Kind;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFormatCase& c, std::ostream* os) { *os << c.Name; }

// Builds a 2 x 2 BMP of the given depth. Depths of 8 bits or fewer get a full palette, with 3-byte
// entries for the 12-byte core header and 4-byte ones otherwise, so 4 bits with a 40-byte header
// gives 16 entries, 64 bytes. Each row holds (2 * bpp + 7) / 8 bytes: 1 byte at 1 bit, 6 at 24
// bits.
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

// Compression 1 at 8 bits: the encoded bytes in RawPixels replace the two row vectors, which
// BuildBmp would otherwise write.
TBmpLayout Rle8() {
  TBmpLayout layout = Format(8, 1);
  layout.Rows.clear();
  layout.RawPixels = {2, 1, 0, 0, 2, 1, 0, 1};
  return layout;
}

class ClassByFormat : public ::testing::TestWithParam<TFormatCase> {};

// The class from GetFileClass, which looks at the headers, must equal the class of the entry
// CreateFileInfo loads, so the early choice and the loaded entry agree.
TEST_P(ClassByFormat, ChoosesThePacker) {
  TTempDir dir;
  const std::string path = dir.Write("p.bmp", BuildBmp(GetParam().Layout));
  EXPECT_EQ(TFileInfo::GetFileClass(path), GetParam().Expected);
  const auto entry = pictures::CreateFileInfo(path);
  EXPECT_EQ(entry->Class(), GetParam().Expected);
  EXPECT_EQ(entry->FFileType, GetParam().Kind);
  EXPECT_EQ(entry->FPixelSize, "2 X 2");
}

// The usual 5-6-5 masks: red in the top five bits, green in the middle six, blue in the low five.
const std::vector<std::uint32_t> k565{0xF800, 0x07E0, 0x001F};

// At 16 bits, masks with green 0x07E0 go to BmpFile16 even with red and blue swapped, while plain
// 16 bits (5-5-5) and 5-5-5 masks fall back to the general BmpFile. At 32 bits only plain pixels
// get BmpFile32; masks, palettes and run-length all go to BmpFile. Header sizes 12, 108 and 124 do
// not change the choice.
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
  // The upper-case ".BMP" still leads GetFileClass to read the headers and pick the 24-bit packer.
  EXPECT_EQ(TFileInfo::GetFileClass(path), TFileClass::BmpFile24);
}

}  // namespace
}  // namespace lcdpic::testing
