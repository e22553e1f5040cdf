// Files that ask for unbounded work: sparse files of 1.5 GB whose pictures
// are small, and JPEGs of more scans than any encoder writes. Each load runs
// in a child process under a memory and processor-time limit, and the
// memory it really used is checked as well.
#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <filesystem>
#include <fstream>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "entry_helpers.h"
#include "jpeg_writer.h"
#include "limited_child.h"
#include "png_writer.h"
#include "pictures/picture_header.h"
#include "pictures/picture_limits.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uintmax_t kSparseSize = std::uintmax_t{3} << 29;  // 1.5 GiB
// Far below the 1.5 GiB a whole read takes, far above what the pictures
// here need.
constexpr std::size_t kMostGrowth = std::size_t{64} << 20;
// Reads of a file that need not be read whole: far below its 1.5 GiB.
constexpr std::uint64_t kMostRead = std::uint64_t{16} << 20;

Bytes Noise(std::size_t count) {
  Bytes bytes(count);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1664525 + 1013904223;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// What an entry says about itself in one line, or its error.
std::string Describe(const std::string& path) {
  try {
    const auto entry = pictures::CreateFileInfo(path);
    const auto header = pictures::ReadPictureHeader(path);
    return std::string(pictures::FileClassName(entry->Class())) + " " + std::to_string(entry->FFileSize) + " " +
           entry->FPixelSize + " " + std::to_string(entry->FPayload.size()) + " probe " +
           header.PixelSizeText();
  } catch (const pictures::TLoadError& e) {
    return std::string("error: ") + e.what();
  }
}

struct TSparseCase {
  const char* Name;
  const char* FileName;
  Bytes Start;  // the file's first bytes; the rest is a hole up to 1.5 GiB
  std::string Expected;
  Bytes End = {};  // the file's last bytes, after the hole
};

void PrintTo(const TSparseCase& c, std::ostream* os) { *os << c.Name; }

class SparseFile : public ::testing::TestWithParam<TSparseCase> {};

TEST_P(SparseFile, IsReadOnlyAsFarAsItsKindNeeds) {
  TTempDir dir;
  const std::string path = dir.Write(GetParam().FileName, GetParam().Start);
  const Bytes& end = GetParam().End;
  fs::resize_file(path, kSparseSize - end.size());
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
  ASSERT_EQ(fs::file_size(path), kSparseSize);
  const TLimitedOutcome outcome = RunLimited([&path] { return Describe(path); });
  ASSERT_TRUE(outcome.Finished) << outcome.HowItEnded;
  EXPECT_EQ(outcome.Result, GetParam().Expected);
  EXPECT_LT(outcome.PeakGrowth, kMostGrowth);
  EXPECT_LT(outcome.BytesRead, kMostRead);
}

TBmpLayout RunLengthLayout() {
  TBmpLayout layout;
  layout.Width = 4;
  layout.Height = 2;
  layout.BitsPerPixel = 8;
  layout.Compression = 1;  // RLE8
  layout.Palette = Bytes(4 * 256, 0x40);
  layout.RawPixels = {4, 1, 0, 0, 4, 2, 0, 1};  // two rows of runs, then the end of the picture
  return layout;
}

const std::string kSize = std::to_string(kSparseSize);

// An 8 x 4 PNG whose header chunk is followed by an ancillary chunk that
// spans the hole: the start of the file up to that chunk's data, then the
// end (its CRC, the picture's data and the end chunk).
constexpr std::size_t kPngHeaderEnd = 8 + 25;

Bytes HugeChunkPngEnd() {
  const Bytes png = EncodePng(8, 4, 3, Noise(8 * 4 * 3));
  Bytes end{0, 0, 0, 0};  // the huge chunk's CRC, never checked
  end.insert(end.end(), png.begin() + kPngHeaderEnd, png.end());
  return end;
}

Bytes HugeChunkPngStart() {
  Bytes start = EncodePng(8, 4, 3, Noise(8 * 4 * 3));
  start.resize(kPngHeaderEnd);
  Bytes tail = HugeChunkPngEnd();
  const std::uint64_t length = kSparseSize - tail.size() - kPngHeaderEnd - 8;
  for (int i = 0; i < 4; ++i) start.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
  start.insert(start.end(), {'z', 'z', 'T', 'x'});
  return start;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SparseFile,
    ::testing::Values(
        // Decoding stops at the end of the image; nothing after it is read.
        TSparseCase{"Jpeg", "big.jpg", EncodeJpeg(32, 16, 3, Noise(32 * 16 * 3)),
                    "TJpgFile " + kSize + " 32 X 16 1024 probe 32 X 16"},
        TSparseCase{"Bin", "big.bin", Bytes(100, 7), "TBinFile " + kSize + "  0 probe 0 X 0"},
        TSparseCase{"Bmp24", "big.bmp", GradientBmp24(8, 4), "TBmpFile24 " + kSize + " 8 X 4 64 probe 8 X 4"},
        // Run-length data is read only as far as a picture of its size can use.
        TSparseCase{"RunLengthBmp", "rle.bmp", BuildBmp(RunLengthLayout()),
                    "TBmpFile " + kSize + " 4 X 2 16 probe 4 X 2"},
        // A file of zeros is no JPEG; the decoder stops at its first bytes.
        TSparseCase{"Hole", "hole.jpg", {}, "error: JPEG error #" + std::to_string(JERR_NO_SOI) + ": Not a JPEG file: starts with 0x00 0x00"},
        // The chunk is of no use to the decode: passed over, not read.
        TSparseCase{"PngAncillaryChunk", "chunk.png", HugeChunkPngStart(),
                    "TPngFile " + kSize + " 8 X 4 64 probe 8 X 4", HugeChunkPngEnd()}),
    [](const auto& info) { return std::string(info.param.Name); });

// A JPEG with a hole between its scan and its end marker: the decoder looks
// for the marker through every byte of it, and the load reads each byte
// once (the hole is refused as the extraneous data it is).
TEST(ReadOnce, JpegWithAHoleBeforeItsEnd) {
  constexpr std::uintmax_t kSize = std::uintmax_t{256} << 20;
  Bytes jpeg = EncodeJpeg(32, 16, 3, Noise(32 * 16 * 3));
  jpeg.resize(jpeg.size() - 2);  // without its end marker
  TTempDir dir;
  const std::string path = dir.Write("hole.jpg", jpeg);
  fs::resize_file(path, kSize - 2);
  std::ofstream(path, std::ios::binary | std::ios::app).write("\xFF\xD9", 2);
  const TLimitedOutcome outcome = RunLimited([&path] { return Describe(path); });
  ASSERT_TRUE(outcome.Finished) << outcome.HowItEnded;
  const std::string refusal = "error: JPEG error #" + std::to_string(JWRN_EXTRANEOUS_DATA) + ": Corrupt JPEG data: ";
  EXPECT_EQ(outcome.Result.rfind(refusal, 0), 0u) << outcome.Result;
  EXPECT_NE(outcome.Result.find("extraneous bytes before marker 0xd9"), std::string::npos) << outcome.Result;
  EXPECT_GT(outcome.BytesRead, kSize - (std::uintmax_t{1} << 20));
  EXPECT_LT(outcome.BytesRead, kSize + (std::uintmax_t{1} << 20));
}

// The largest picture a load accepts, as a 32-bit BMP (64 MiB of pixels),
// written a row at a time so the test's own process stays small.
std::string LargestBmp32(const TTempDir& dir) {
  constexpr int kSide = 4096;
  TBmpLayout layout;
  layout.BitsPerPixel = 32;
  layout.Rows = {Bytes(4, 0)};
  Bytes head = BuildBmp(layout);
  head.resize(54);
  for (int i = 0; i < 4; ++i) {
    head[18 + i] = static_cast<std::uint8_t>(kSide >> (8 * i));
    head[22 + i] = static_cast<std::uint8_t>(kSide >> (8 * i));
  }
  const std::string path = dir.Write("largest.bmp", head);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  std::string row(4 * kSide, '\0');
  for (int y = 0; y < kSide; ++y) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(y));
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return path;
}

// Turned a quarter and made the panel's, the largest picture stays within
// the 200 MiB a load promises (picture_limits.h): the turn takes the file's
// pixels a row at a time into the turned picture, and the payload is made
// again without the old one beside it.
TEST(LargestPicture, TurnsWithinTheMemoryALoadPromises) {
  if (!ResidentMemoryIsTheWorks()) GTEST_SKIP() << "the sanitizer's own memory would count as the turn's";
  TTempDir dir;
  const std::string path = LargestBmp32(dir);
  const TLimitedOutcome outcome = RunLimited([&path] {
    pictures::TPanelFit fit{4096, 4096, {}};
    fit.Options.Rotate = 90;
    const auto entry = pictures::CreatePanelPicture(path, fit);
    return entry->FPixelSize + " " + std::to_string(entry->FPayload.size());
  });
  ASSERT_TRUE(outcome.Finished) << outcome.HowItEnded;
  EXPECT_EQ(outcome.Result, "4096 X 4096 33554432");
  EXPECT_LT(outcome.PeakGrowth, std::size_t{200} << 20);
}

Bytes Gradient(int width, int height, int components) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) pixels.push_back(static_cast<std::uint8_t>(x * 3 + y * 5 + c * 70));
    }
  }
  return pixels;
}

// One scan for each coefficient of a gray picture: 64 scans, within the
// limit, and the same pixels as the baseline file of the same quality.
TEST(ManyScans, GrayFileOfOneScanPerCoefficientLoads) {
  const Bytes pixels = Gradient(40, 24, 1);
  TTempDir dir;
  const auto progressive = LoadFile(dir, "scans.jpg", EncodeManyScanJpeg(40, 24, 1, pixels, 0));
  const auto baseline = LoadFile(dir, "baseline.jpg", EncodeJpeg(40, 24, 1, pixels, 90));
  EXPECT_EQ(progressive->FPayload, baseline->FPayload);
}

// The same for a colour picture is 190 scans: refused with the limit in the
// message, by the window's add and the command line alike.
TEST(ManyScans, ColourFileOfOneScanPerCoefficientIsRefused) {
  TTempDir dir;
  const std::string path = dir.Write("scans.jpg", EncodeManyScanJpeg(40, 24, 3, Gradient(40, 24, 3), 0));
  try {
    pictures::CreateFileInfo(path);
    FAIL() << "loaded";
  } catch (const pictures::TLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "JPEG error: more than " + std::to_string(pictures::kMaxJpegScans) + " scans");
  }
}

// 704 scans over a 1024 x 1024 picture: every scan walks all 16384 blocks,
// so a decoder without a limit works through some 11 million of them.
TEST(ManyScans, ThousandsOfBlockPassesAreNotWorkedThrough) {
  TTempDir dir;
  const std::string path = dir.Write("many.jpg", EncodeManyScanJpeg(1024, 1024, 1, Gradient(1024, 1024, 1), 10));
  TLimits limits;
  limits.CpuSeconds = 20;
  const TLimitedOutcome outcome = RunLimited([&path] { return Describe(path); }, limits);
  ASSERT_TRUE(outcome.Finished) << outcome.HowItEnded;
  EXPECT_EQ(outcome.Result, "error: JPEG error: more than " + std::to_string(pictures::kMaxJpegScans) + " scans");
  EXPECT_LT(outcome.PeakGrowth, kMostGrowth);
}

}  // namespace
}  // namespace lcdpic::testing
