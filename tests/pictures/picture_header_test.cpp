// The header probe: the size a full load would find, and the error a full
// load would throw, without decoding.
#include <gtest/gtest.h>

#include <jerror.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "entry_helpers.h"
#include "system_text.h"
#include "jpeg_writer.h"
#include "pictures/jpeg_reader.h"
#include "pictures/picture_header.h"

namespace lcdpic::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::ReadPictureHeader;

// A linear congruential generator: the seed advances once per byte and each byte takes bits 16 to
// 23 of it, so the same seed always gives the same bytes. With seed 0, the first state is 12345,
// and 12345 >> 16 puts 0 in the first byte.
Bytes Noise(std::size_t count, unsigned seed) {
  Bytes bytes(count);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// Fills every row with noise of width * bpp / 8 + 1 bytes; 13 pixels at 24 bits give 40 bytes. A
// negative height is a top-down BMP, so the number of rows comes from its absolute value.
TBmpLayout Layout(int width, int height, int bpp) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.BitsPerPixel = bpp;
  const int absHeight = height < 0 ? -height : height;
  // Each row is seeded with its own index, so the rows differ from one another.
  for (int y = 0; y < absHeight; ++y) layout.Rows.push_back(Noise(static_cast<std::size_t>(width) * bpp / 8 + 1, y));
  // Palettes take four bytes per entry: at 8 bits, 4u << 8 gives 1024 bytes for 256 entries.
  if (bpp <= 8) layout.Palette = Bytes(4u << bpp, 0x40);
  return layout;
}

// Compression 3 is the BMP bitfields method, and the masks describe 5-6-5 RGB in a 16-bit word.
Bytes Bmp565(int width, int height) {
  TBmpLayout layout = Layout(width, height, 16);
  layout.Compression = 3;
  layout.Masks = {0xF800, 0x07E0, 0x001F};
  return BuildBmp(layout);
}

Bytes CoreHeader24(int width, int height) {
  TBmpLayout layout = Layout(width, height, 24);
  // A header size of 12 selects the old core BMP header instead of the 40-byte info header.
  layout.HeaderSize = 12;
  return BuildBmp(layout);
}

// Compression 1 is BMP RLE8, and the data is stored exactly as given. The case {4, 7, 0, 0, 4, 1,
// 0, 1} reads as four pixels of index 7, end of line, four pixels of index 1, end of bitmap, which
// fills 4 x 2.
Bytes Rle8(int width, int height, Bytes data) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.BitsPerPixel = 8;
  layout.Compression = 1;
  layout.Palette = Bytes(1024, 0x40);
  layout.RawPixels = std::move(data);
  return BuildBmp(layout);
}

// The pixels are deterministic noise of width * height * components bytes, so every run encodes
// the same file.
Bytes Jpeg(int width, int height, int components, bool progressive = false) {
  return EncodeJpeg(width, height, components, Noise(static_cast<std::size_t>(width) * height * components, 7), 90,
                    progressive);
}

// A comment segment of almost 64 KiB before the frame: the header spans many
// of the probe's reads and is partly skipped.
Bytes WithLongComment(Bytes jpeg) {
  // FF FE is the JPEG comment marker. Its big-endian length 0xFFF0 counts the two length bytes
  // themselves, so 0xFFF0 - 2 bytes of text follow. The segment is inserted at offset 2, straight
  // after the start-of-image marker.
  Bytes comment{0xFF, 0xFE, 0xFF, 0xF0};
  const Bytes text(0xFFF0 - 2, 'c');
  comment.insert(comment.end(), text.begin(), text.end());
  jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  return jpeg;
}

// Several cases use the same kind of bytes under different names, so the file name is part of what
// is tested.
struct TFileCase {
  const char* Name;
  const char* FileName;
  Bytes File;
};

// Lets gtest print only the case name in failure messages, not a dump of the file bytes.
void PrintTo(const TFileCase& c, std::ostream* os) { *os << c.Name; }

class ProbeAgrees : public ::testing::TestWithParam<TFileCase> {};

// Writes the file to a fresh temporary directory, then loads it fully and probes it. The two must
// agree on whether it is a picture. A non-picture must probe as 0 x 0. A picture must give the
// same width, height and pixel-size text as the full load.
TEST_P(ProbeAgrees, WithTheFullLoad) {
  TTempDir dir;
  const std::string path = dir.Write(GetParam().FileName, GetParam().File);
  const auto entry = pictures::CreateFileInfo(path);
  const pictures::TPictureHeader header = ReadPictureHeader(path);
  ASSERT_EQ(header.IsPicture, pictures::IsPicture(*entry));
  if (!header.IsPicture) {
    EXPECT_EQ(header.Width, 0);
    EXPECT_EQ(header.Height, 0);
    return;
  }
  const auto& picture = AsPicture(*entry);
  EXPECT_EQ(header.Width, picture.FWidth);
  EXPECT_EQ(header.Height, picture.FHeight);
  EXPECT_EQ(header.PixelSizeText(), picture.GetPixelSizeText());
}

// Test names come from each case's Name field.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeAgrees,
    ::testing::Values(TFileCase{"Bmp24", "a.bmp", BuildBmp(Layout(13, 7, 24))},
                      TFileCase{"Bmp32", "a.BMP", BuildBmp(Layout(5, 9, 32))},
                      TFileCase{"Bmp565", "a.bmp", Bmp565(320, 240)},
                      TFileCase{"Palette8", "a.bmp", BuildBmp(Layout(8, 2, 8))},
                      TFileCase{"CoreHeader", "a.bmp", CoreHeader24(3, 2)},
                      TFileCase{"TopDown", "a.bmp", BuildBmp(Layout(6, -4, 24))},
                      TFileCase{"RunLength8", "a.bmp", Rle8(4, 2, {4, 7, 0, 0, 4, 1, 0, 1})},
                      TFileCase{"JpegColour", "a.jpg", Jpeg(13, 7, 3)},
                      TFileCase{"JpegGray", "a.jpeg", Jpeg(16, 16, 1)},
                      TFileCase{"JpegProgressive", "a.jpg", Jpeg(40, 24, 3, true)},
                      TFileCase{"JpegLongComment", "a.jpg", WithLongComment(Jpeg(20, 10, 3))},
                      TFileCase{"Bin", "a.bin", Bytes{1, 2, 3}},
                      TFileCase{"BmpNamedBin", "a.bin.bmp", BuildBmp(Layout(2, 2, 24))},
                      TFileCase{"Other", "a.gif", Jpeg(8, 8, 3)}),
    [](const auto& info) { return std::string(info.param.Name); });

// Returns the text of a TLoadError, or "(loaded)" when nothing was thrown. Any other exception
// escapes and fails the test.
std::string ErrorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const pictures::TLoadError& e) {
    return e.what();
  }
  return "(loaded)";
}

// These small files are shared by the error cases, which cut them short or rewrite their frame
// size.
const Bytes kSmallJpeg = Jpeg(8, 8, 3);
const Bytes kSmallProgressive = Jpeg(8, 8, 3, true);

struct TErrorCase {
  const char* Name;
  const char* FileName;
  Bytes File;
  std::string Error;  // the full load's text; "" where it names the path
};

void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Name; }

class ProbeFails : public ::testing::TestWithParam<TErrorCase> {};

// Same text as the full load, which is checked too, so the table says what
// the operator reads.
TEST_P(ProbeFails, AsTheFullLoadDoes) {
  TTempDir dir;
  const std::string path = dir.Write(GetParam().FileName, GetParam().File);
  // The full load is checked against the table first, so the probe's result is compared with a
  // text that is already known to be right.
  const std::string full = ErrorOf([&path] { pictures::CreateFileInfo(path); });
  EXPECT_EQ(full, GetParam().Error);
  EXPECT_EQ(ErrorOf([&path] { ReadPictureHeader(path); }), full);
}

// Builds the reader's libjpeg error text from a code and a message, for example "JPEG error
// #<JERR_NO_SOI>: Not a JPEG file: ...".
std::string Jpeg_(int code, const std::string& message) { return "JPEG error #" + std::to_string(code) + ": " + message; }
// Each side, 9400, is within 16384, but 9400 * 9400 = 88,360,000 is over 16,777,216, so only the
// total limit is exceeded.
const std::string kTooBig9400 = "9400 x 9400 pixels is more than a picture may have (16384 a side, 16777216 in all)";

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeFails,
    ::testing::Values(
        TErrorCase{"EmptyJpeg", "e.jpg", {}, Jpeg_(JERR_INPUT_EMPTY, "Empty input file")},
        TErrorCase{"BmpNamedJpeg", "b.jpg", BuildBmp(Layout(2, 2, 24)), Jpeg_(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d")},
        // The file ends before its first scan: libjpeg warns that data is missing.
        TErrorCase{"JpegHeaderCut", "c.jpg", Bytes(kSmallJpeg.begin(), kSmallJpeg.begin() + 30),
                   Jpeg_(JWRN_JPEG_EOF, "Premature end of JPEG file")},
        TErrorCase{"JpegZeroWidth", "z.jpg", WithJpegFrameSize(kSmallJpeg, 0, 8), Jpeg_(JERR_EMPTY_IMAGE, "Empty JPEG image (DNL not supported)")},
        TErrorCase{"JpegNamedBmp", "j.bmp", kSmallJpeg, "Bitmap image is not valid\nthe file does not start with \"BM\""},
        TErrorCase{"BmpCut", "t.bmp", Bytes(20, 'B'), "Bitmap image is not valid\nthe file does not start with \"BM\""},
        // The claims of a few hundred bytes that once took gigabytes.
        TErrorCase{"Baseline9400", "h.jpg", WithJpegFrameSize(kSmallJpeg, 9400, 9400),
                   Jpeg_(JERR_IMAGE_TOO_BIG, kTooBig9400)},
        TErrorCase{"Progressive9400", "p.jpg", WithJpegFrameSize(kSmallProgressive, 9400, 9400),
                   Jpeg_(JERR_IMAGE_TOO_BIG, kTooBig9400)},
        // 338 KiB of runs, enough data for 88 million pixels at the
        // reader's pixels-per-byte bound, claiming 9400 x 9400.
        TErrorCase{"RunLength9400", "r.bmp", Rle8(9400, 9400, Bytes(338 * 1024, 0xFF)),
                   "Bitmap image is not valid\n" + kTooBig9400}),
    [](const auto& info) { return std::string(info.param.Name); });

// A missing file is asked of the probe only, and its message must combine the path with the
// system's no-such-file text.
TEST(ProbeFails, OnMissingAndTooLargeFilesAsTheFullLoadDoes) {
  TTempDir dir;
  for (const char* name : {"missing.bmp", "missing.jpg", "missing.bin"}) {
    const std::string path = (dir.Path() / name).string();
    EXPECT_EQ(ErrorOf([&path] { ReadPictureHeader(path); }),
              "Cannot open file \"" + path + "\". " + NoSuchFileText());
  }
  // The huge files are 2^31 bytes, and a .txt name is included so the size refusal is checked for
  // a name other than a picture's as well.
  for (const char* name : {"huge.jpg", "huge.txt"}) {
    const std::filesystem::path path = dir.Path() / name;
    // The temporary stream creates the file and closes it at the end of the statement, before
    // resize_file extends it.
    std::ofstream(path).put('x');
    std::filesystem::resize_file(path, std::uintmax_t{1} << 31);  // sparse: no disk used
    const std::string full = ErrorOf([&path] { pictures::CreateFileInfo(path.string()); });
    EXPECT_EQ(full, "Cannot open file \"" + path.string() + "\". " + FileTooLargeText());
    EXPECT_EQ(ErrorOf([&path] { ReadPictureHeader(path.string()); }), full);
  }
}

// The probe stops at the first scan: a large JPEG is read in one piece of
// the file's start, not whole.
TEST(JpegSize, ReadsOnlyTheHeader) {
  const Bytes file = Jpeg(512, 512, 3);
  // The file must be far larger than the 8192-byte bound below, otherwise reading it whole would
  // also pass.
  ASSERT_GT(file.size(), 100'000u);
  std::uint64_t furthest = 0;
  const pictures::TJpegSize size =
      pictures::ReadJpegSize([&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        const std::size_t n = std::min<std::size_t>(count, file.size() - offset);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, into);
        furthest = std::max<std::uint64_t>(furthest, offset + n);
        return n;
      });
  EXPECT_EQ(size.Width, 512);
  EXPECT_EQ(size.Height, 512);
  EXPECT_LE(furthest, 8192u);
}

}  // namespace
}  // namespace lcdpic::testing
