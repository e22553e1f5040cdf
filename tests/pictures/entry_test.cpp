// What each entry holds after construction, and how construction fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "entry_helpers.h"
#include "system_text.h"
#include "jpeg_writer.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::CreateFileInfo;
using pictures::TLoadError;
using pictures::TFileClass;

// A .bin file is never sent, so it is not read: its size is all it gives
// (a large one is listed as fast as a small one).
TEST(BinEntry, KeepsItsSizeWithoutReadingIt) {
  TTempDir dir;
  const Bytes bytes{0x00, 0x01, 0xFE, 0xFF, 0x42};
  const auto entry = LoadFile(dir, "firmware.BIN", bytes);
  EXPECT_EQ(entry->Class(), TFileClass::BinFile);
  EXPECT_EQ(entry->FFileSize, 5);
  EXPECT_EQ(entry->FFileType, "BIN文件");
  EXPECT_EQ(entry->FPixelSize, "");
  EXPECT_TRUE(entry->FPayload.empty());
  EXPECT_FALSE(pictures::IsPicture(*entry));
}

TEST(BinEntry, EmptyFileHasNoPayload) {
  TTempDir dir;
  const auto entry = LoadFile(dir, "x.bin", {});
  EXPECT_EQ(entry->FFileSize, 0);
  EXPECT_EQ(entry->GetSizeText(), "0B");
  EXPECT_TRUE(entry->FPayload.empty());
}

// Bytes in memory under a file's name load as the file itself would: the
// fuzz targets rely on it.
TEST(EntryFromMemory, EqualsTheEntryOfTheSameFile) {
  TTempDir dir;
  Bytes gray;
  for (int i = 0; i < 24 * 8; ++i) gray.push_back(static_cast<std::uint8_t>(i));
  TBmpLayout palette;
  palette.Width = 2;
  palette.Height = 1;
  palette.BitsPerPixel = 8;
  palette.Palette = Bytes(8, 0x33);
  palette.Rows = {{0, 1}};
  for (const auto& [name, bytes] : {std::pair{std::string("ramp.jpg"), EncodeJpeg(24, 8, 1, gray)},
                                    std::pair{std::string("g.bmp"), GradientBmp24(5, 3)},
                                    std::pair{std::string("p.bmp"), BuildBmp(palette)},
                                    std::pair{std::string("x.bin"), Bytes(9, 1)},
                                    std::pair{std::string("bad.jpg"), Bytes{0xFF, 0xD8, 0xFF}}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(name, bytes);
    std::string fromFile, fromMemory;
    std::unique_ptr<pictures::TFileInfo> file, memory;
    try {
      file = CreateFileInfo(path);
    } catch (const TLoadError& e) {
      fromFile = e.what();
    }
    try {
      memory = CreateFileInfo(path, bytes);
    } catch (const TLoadError& e) {
      fromMemory = e.what();
    }
    ASSERT_EQ(fromMemory, fromFile);
    if (!file) continue;
    EXPECT_EQ(memory->Class(), file->Class());
    EXPECT_EQ(memory->FFileName, path);
    EXPECT_EQ(memory->FFileSize, file->FFileSize);
    EXPECT_EQ(memory->FPixelSize, file->FPixelSize);
    EXPECT_EQ(memory->FPayload, file->FPayload);
  }
}

TEST(OtherEntry, KeepsOnlyNameAndSize) {
  TTempDir dir;
  const std::string path = dir.Write("notes.gif", Bytes(1536, 0x7F));
  const auto entry = CreateFileInfo(path);
  EXPECT_EQ(entry->Class(), TFileClass::FileInfo);
  EXPECT_EQ(entry->FFileName, path);
  EXPECT_EQ(entry->FFileSize, 1536);
  EXPECT_EQ(entry->GetSizeText(), "1.5K");
  EXPECT_EQ(entry->FFileType, "");
  EXPECT_EQ(entry->FPixelSize, "");
  EXPECT_TRUE(entry->FPayload.empty());
  EXPECT_FALSE(pictures::IsPicture(*entry));
}

struct TPanelCase {
  const char* Name;
  int Width;
  int Height;
  const char* PixelSize;
  const char* SizeText;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TPanelCase& c, std::ostream* os) { *os << c.Name; }

class PanelSizedBmp : public ::testing::TestWithParam<TPanelCase> {};

TEST_P(PanelSizedBmp, HasPixelSizeSizeTextAndPayloadLength) {
  const TPanelCase& c = GetParam();
  TBmpLayout layout;
  layout.Width = c.Width;
  layout.Height = c.Height;
  layout.Rows = GradientRows24(c.Width, c.Height);
  TTempDir dir;
  const auto entry = LoadBmp(dir, layout);
  const auto& picture = AsPicture(*entry);
  const int stride = (c.Width * 3 + 3) / 4 * 4;
  EXPECT_EQ(entry->FFileSize, 54 + stride * c.Height);
  EXPECT_EQ(entry->GetSizeText(), c.SizeText);
  EXPECT_EQ(picture.FWidth, c.Width);
  EXPECT_EQ(picture.FHeight, c.Height);
  EXPECT_EQ(picture.FPixelSize, c.PixelSize);
  EXPECT_EQ(picture.GetPixelSizeText(), c.PixelSize);
  EXPECT_EQ(picture.FPayload.size(), static_cast<std::size_t>(c.Width) * c.Height * 2);
  EXPECT_EQ(picture.FBitmap.Width(), c.Width);
  EXPECT_EQ(picture.FBitmap.Height(), c.Height);
}

INSTANTIATE_TEST_SUITE_P(Panels, PanelSizedBmp,
                         ::testing::Values(TPanelCase{"P320x240", 320, 240, "320 X 240", "225K"},
                                           TPanelCase{"P800x480", 800, 480, "800 X 480", "1.1M"},
                                           TPanelCase{"P800x600", 800, 600, "800 X 600", "1.37M"},
                                           TPanelCase{"P1x1", 1, 1, "1 X 1", "58B"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The exact text the operator is shown, or a crash-free failure.
std::string ErrorOf(const std::string& path, TFileClass forced = TFileClass::FileInfo, bool force = false) {
  try {
    if (force) {
      CreateFileInfo(forced, path);
    } else {
      CreateFileInfo(path);
    }
  } catch (const TLoadError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(OpenErrors, NameThePathAndTheSystemText) {
  TTempDir dir;
  for (const char* name : {"missing.bmp", "missing.jpg", "missing.bin", "missing.txt"}) {
    const std::string path = (dir.Path() / name).string();
    EXPECT_EQ(ErrorOf(path), "Cannot open file \"" + path + "\". " + NoSuchFileText()) << name;
  }
}

// A line break in a file's name is part of the system's text, not the start
// of a detail: the command line's one-line form keeps the whole name.
TEST(OpenErrors, ALineBreakInTheNameStaysInTheText) {
  TTempDir dir;
  const std::string path = (dir.Path() / "two\nlines.bmp").string();
  try {
    CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const TLoadError& e) {
    // The system's reason varies (Windows refuses such a name outright).
    const std::string start = "Cannot open file \"" + path + "\". ";
    EXPECT_EQ(e.Text().substr(0, start.size()), start);
    EXPECT_EQ(e.Detail(), "");
    EXPECT_EQ(e.OneLine(), e.Text());
  }
}

// Sizes travel as 32-bit signed integers; a larger file must not turn into
// a negative size or payload length.
TEST(OpenErrors, AFileOf2GiBOrMoreIsTooLarge) {
  TTempDir dir;
  const std::filesystem::path path = dir.Path() / "huge.bin";
  std::ofstream(path).put('x');
  std::filesystem::resize_file(path, std::uintmax_t{1} << 31);  // sparse: no disk used
  EXPECT_EQ(ErrorOf(path.string()), "Cannot open file \"" + path.string() + "\". " + FileTooLargeText());
}

// The packer's class is chosen from the headers before the pixels are read;
// a class that does not fit the pixels (a file replaced in between, or a
// class forced through the virtual constructor) must refuse, not read past
// the rows.
TEST(PackerMismatch, IsNotAValidBitmap) {
  TBmpLayout palette;
  palette.Width = 8;
  palette.Height = 2;
  palette.BitsPerPixel = 8;
  palette.Palette = Bytes(1024, 0);
  palette.Rows = {Bytes(8, 1), Bytes(8, 2)};
  TTempDir dir;
  const std::string path = dir.Write("pal.bmp", BuildBmp(palette));
  for (TFileClass packer : {TFileClass::BmpFile16, TFileClass::BmpFile24, TFileClass::BmpFile32}) {
    EXPECT_EQ(ErrorOf(path, packer, true),
              "Bitmap image is not valid\n8 bits per pixel, not the pixel format its kind was chosen for")
        << pictures::FileClassName(packer);
  }
  EXPECT_EQ(ErrorOf(path, TFileClass::BmpFile, true), "(loaded)");
}

struct TBadBmpCase {
  const char* Name;
  Bytes File;
  std::string Detail;  // what is wrong, on the line after the system's text
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TBadBmpCase& c, std::ostream* os) { *os << c.Name; }

TBmpLayout Good24(int width = 2, int height = 2) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Rows = GradientRows24(width, height);
  return layout;
}

Bytes With(TBmpLayout layout, void (*change)(TBmpLayout&)) {
  change(layout);
  return BuildBmp(layout);
}

Bytes Patched32(Bytes file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return file;
}

Bytes Truncated(Bytes file, std::size_t drop) {
  file.resize(file.size() - drop);
  return file;
}

TBmpLayout Rle8(Bytes data) {
  TBmpLayout layout = Good24();
  layout.BitsPerPixel = 8;
  layout.Compression = 1;
  layout.Palette = Bytes(1024, 0);
  layout.Rows.clear();
  layout.RawPixels = std::move(data);
  return layout;
}

Bytes SomeJpeg() { return EncodeJpeg(8, 8, 3, Bytes(8 * 8 * 3, 0x80)); }

class BadBmp : public ::testing::TestWithParam<TBadBmpCase> {};

// Whether the class is chosen by name or forced, the file is refused with
// the one text, before anything large is allocated; the line below it names
// the field or the part of the file that is wrong.
TEST_P(BadBmp, IsNotAValidBitmap) {
  TTempDir dir;
  const std::string path = dir.Write("bad.bmp", GetParam().File);
  const std::string expected = "Bitmap image is not valid\n" + GetParam().Detail;
  EXPECT_EQ(ErrorOf(path), expected);
  EXPECT_EQ(ErrorOf(path, TFileClass::BmpFile, true), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadBmp,
    ::testing::Values(
        TBadBmpCase{"JpegData", SomeJpeg(), "the file does not start with \"BM\""},
        TBadBmpCase{"Empty", {}, "the file is 0 bytes, too short for the headers"},
        TBadBmpCase{"OnlyBM", {'B', 'M'}, "the file is 2 bytes, too short for the headers"},
        TBadBmpCase{"WrongSignature", Patched32(BuildBmp(Good24()), 0, 0x0000'4142),
                    "the file does not start with \"BM\""},
        TBadBmpCase{"TwoPlanes", With(Good24(), [](TBmpLayout& s) { s.Planes = 2; }),
                    "bad planes field: 2, not 1"},
        TBadBmpCase{"HeaderSize20", Patched32(BuildBmp(Good24()), 14, 20),
                    "bad info header size field: 20 bytes (12, or 40 to 124)"},
        TBadBmpCase{"HeaderLongerThanFile", Patched32(BuildBmp(Good24()), 14, 124),
                    "the file ends inside its info header"},
        TBadBmpCase{"ZeroWidth", Patched32(BuildBmp(Good24()), 18, 0),
                    "bad size field: width 0, height 2"},
        TBadBmpCase{"NegativeWidth", Patched32(BuildBmp(Good24()), 18, 0xFFFF'FFFE),
                    "bad size field: width -2, height 2"},
        TBadBmpCase{"ZeroHeight", Patched32(BuildBmp(Good24()), 22, 0),
                    "bad size field: width 2, height 0"},
        TBadBmpCase{"Bits64", With(Good24(), [](TBmpLayout& s) { s.BitsPerPixel = 64; }),
                    "unsupported bits per pixel: 64"},
        TBadBmpCase{"BitFieldsWith24Bits", With(Good24(), [](TBmpLayout& s) { s.Compression = 3; }),
                    "unsupported compression 3 at 24 bits per pixel"},
        TBadBmpCase{"JpegCompression", With(Good24(), [](TBmpLayout& s) { s.Compression = 4; }),
                    "unsupported compression 4 at 24 bits per pixel"},
        TBadBmpCase{"RunLengthTopDown", With(Rle8({2, 0, 0, 0, 2, 0, 0, 1}), [](TBmpLayout& s) { s.Height = -2; }),
                    "run-length pixels stored top-down"},
        TBadBmpCase{"PixelDataCut", Truncated(BuildBmp(Good24(4, 4)), 16),
                    "the pixel rows need 48 bytes, the file holds 32 bytes after offset 54"},
        TBadBmpCase{"PixelOffsetBeyondFile", Patched32(BuildBmp(Good24()), 10, 100000),
                    "pixel data offset 100000 is beyond the end of the file (70 bytes)"},
        TBadBmpCase{"PixelOffsetInsideHeader", Patched32(BuildBmp(Good24()), 10, 20),
                    "pixel data offset 20 lies inside the headers, which end at 54"},
        // Sizes whose product overflows 32 and nearly 64 bits, in a tiny file.
        TBadBmpCase{"HugeSizes", Patched32(Patched32(With(Good24(), [](TBmpLayout& s) { s.BitsPerPixel = 32; }), 18,
                                                     0x7FFF'FFFF),
                                           22, 0x7FFF'FFFF),
                    "2147483647 x 2147483647 pixels is more than a picture may have (16384 a side, 16777216 in all)"},
        // 16 million pixels claimed by two bytes of run-length data.
        TBadBmpCase{"HugeRunLength", Patched32(Patched32(BuildBmp(Rle8({0, 1})), 18, 4000), 22, 4000),
                    "run-length data of 2 bytes cannot hold 16000000 pixels"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::testing
