// PNG entries: every colour type and depth of the project's PNG test set
// (tests/data/png, written by scripts/make_png_testdata.py) decodes to the
// pixels libpng's own full reading gives, transparency composed over the
// background; broken files fail with libpng's message.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "entry_helpers.h"
#include "pictures/picture_header.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using pictures::TFileClass;
using pictures::TRgb;

fs::path PngSet() { return fs::path(LCDPIC_TESTDATA_DIR) / "png"; }

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// libpng's plain reading: palettes, low depths and tRNS expanded, grey
// widened to three channels, 16-bit samples and interlacing as libpng
// handles them; nothing composed and nothing scaled.
struct TReference {
  int Width = 0;
  int Height = 0;
  int Channels = 0;  // 3, or 4 with alpha
  int Depth = 0;     // 8 or 16
  std::vector<Bytes> Rows;

  // Channel c (red, green, blue, alpha) of pixel (x, y) as libpng gives it.
  unsigned Sample(int x, int y, int c) const {
    const Bytes& row = Rows[static_cast<std::size_t>(y)];
    const std::size_t at = static_cast<std::size_t>(x) * Channels + c;
    return Depth == 16 ? (row[2 * at] << 8) | row[2 * at + 1] : row[at];
  }
  // The same at 8 bits, rounded.
  unsigned Sample8(int x, int y, int c) const {
    const unsigned value = Sample(x, y, c);
    return Depth == 16 ? (value * 255 + 32767) / 65535 : value;
  }
};

TReference ReadReference(const fs::path& path) {
  TReference reference;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return reference;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB, nullptr);
    reference.Width = static_cast<int>(png_get_image_width(png, info));
    reference.Height = static_cast<int>(png_get_image_height(png, info));
    reference.Channels = png_get_channels(png, info);
    reference.Depth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < reference.Height; ++y) reference.Rows.emplace_back(rows[y], rows[y] + rowBytes);
  } else {
    ADD_FAILURE() << "libpng refused " << path;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return reference;
}

std::vector<std::string> PngNames() {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(PngSet())) {
    if (item.path().extension() == ".png") names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PngKinds : public ::testing::TestWithParam<std::string> {
 protected:
  // Compares the entry's picture and payload with libpng's reading of the
  // file composed over `background`.
  void ExpectReferencePixels(const pictures::TImgFile& picture, const TReference& reference, TRgb background) {
    ASSERT_EQ(picture.FWidth, reference.Width);
    ASSERT_EQ(picture.FHeight, reference.Height);
    ASSERT_EQ(picture.FBitmap.Format().BitsPerPixel, 24);
    const unsigned back[3] = {background.Red, background.Green, background.Blue};
    int mismatches = 0;
    for (int y = 0; y < reference.Height; ++y) {
      const std::uint8_t* row = picture.FBitmap.ScanLine(y);
      for (int x = 0; x < reference.Width; ++x) {
        const unsigned alpha = reference.Channels == 4 ? reference.Sample8(x, y, 3) : 255;
        unsigned expected[3];
        for (int c = 0; c < 3; ++c) {
          expected[c] = (reference.Sample8(x, y, c) * alpha + back[c] * (255 - alpha) + 127) / 255;
        }
        const unsigned got[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        for (int c = 0; c < 3; ++c) {
          if (got[c] != expected[c] && ++mismatches <= 5) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got[c] << " instead of "
                          << expected[c];
          }
        }
        const unsigned word = ((expected[0] >> 3) << 11) | ((expected[1] >> 2) << 5) | (expected[2] >> 3);
        const std::size_t at = 2 * (static_cast<std::size_t>(y) * reference.Width + x);
        if ((picture.FPayload[at] != (word >> 8) || picture.FPayload[at + 1] != (word & 0xFF)) && ++mismatches <= 5) {
          ADD_FAILURE() << "payload of pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
};

TEST_P(PngKinds, DecodeToLibpngsPixelsOverBlack) {
  const fs::path path = PngSet() / GetParam();
  const auto entry = pictures::CreateFileInfo(path.string());
  ASSERT_EQ(entry->Class(), TFileClass::PngFile);
  EXPECT_EQ(entry->FFileType, "PNG");
  EXPECT_EQ(entry->FPixelSize, "13 X 11");
  EXPECT_EQ(entry->FFileSize, static_cast<std::int32_t>(fs::file_size(path)));
  ExpectReferencePixels(AsPicture(*entry), ReadReference(path), pictures::kBlack);
}

// A panel of the picture's own size: nothing to fit, only the background
// changes what transparent pixels become.
TEST_P(PngKinds, ComposeOverTheBackgroundAsked) {
  const fs::path path = PngSet() / GetParam();
  const TRgb background{0x20, 0x90, 0xE0};
  pictures::TPanelFit fit{13, 11, {}};
  fit.Options.Background = background;
  const auto entry = pictures::CreatePanelPicture(path.string(), fit);
  ASSERT_EQ(entry->Class(), TFileClass::PngFile);
  ExpectReferencePixels(AsPicture(*entry), ReadReference(path), background);
}

TEST_P(PngKinds, HeaderProbeGivesTheSize) {
  const pictures::TPictureHeader header = pictures::ReadPictureHeader((PngSet() / GetParam()).string());
  EXPECT_TRUE(header.IsPicture);
  EXPECT_EQ(header.PixelSizeText(), "13 X 11");
}

// A chunk put into the file at a chunk boundary; its CRC right or spoilt.
Bytes WithChunk(Bytes png, std::size_t at, const char* type, const Bytes& data, bool goodCrc) {
  Bytes chunk;
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (24 - 8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(4 + data.size())));
  if (!goodCrc) crc ^= 0x5A5A5A5A;
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
  return png;
}

// Ancillary chunks that the decode has no use for (text, a colour profile,
// a gamma, one of nobody's) are passed over, damaged or not, wherever they
// stand; transparency (tRNS) still applies.
TEST_P(PngKinds, UnusedChunksChangeNothing) {
  const fs::path path = PngSet() / GetParam();
  constexpr std::size_t kAfterHeader = 8 + 25;
  Bytes bytes = ReadBytes(path);
  bytes = WithChunk(bytes, bytes.size() - 12, "zzZz", Bytes(5000, 0xAB), false);  // before IEND
  bytes = WithChunk(bytes, kAfterHeader, "gAMA", {0, 0, 0, 1}, true);
  bytes = WithChunk(bytes, kAfterHeader, "iCCP", Bytes(300, 0x11), false);
  bytes = WithChunk(bytes, kAfterHeader, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}, true);
  TTempDir dir;
  const auto entry = LoadFile(dir, "chunks.png", bytes);
  ExpectReferencePixels(AsPicture(*entry), ReadReference(path), pictures::kBlack);
}

INSTANTIATE_TEST_SUITE_P(TestSet, PngKinds, ::testing::ValuesIn(PngNames()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.size() - 4);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

TEST(PngSet, HoldsEveryColourTypeDepthInterlaceAndTransparency) {
  // The table above is only as good as the set: every colour type at every
  // depth it allows, interlaced files and tRNS chunks must be there.
  std::set<std::string> kinds;
  for (const std::string& name : PngNames()) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (PngSet() / name).c_str()), 0) << name;
    png_image_free(&image);
    const Bytes bytes = ReadBytes(PngSet() / name);
    kinds.insert(std::to_string(bytes[25]) + "/" + std::to_string(bytes[24]));  // colour type / depth
    if (bytes[28] == 1) kinds.insert("interlaced");
    if (std::search(bytes.begin(), bytes.end(), "tRNS", "tRNS" + 4) != bytes.end()) kinds.insert("tRNS");
  }
  for (const char* kind : {"0/1", "0/2", "0/4", "0/8", "0/16", "2/8", "2/16", "3/1", "3/2", "3/4", "3/8", "4/8",
                           "4/16", "6/8", "6/16", "interlaced", "tRNS"}) {
    EXPECT_TRUE(kinds.count(kind)) << kind;
  }
}

// Known colours: a palette entry half transparent over a coloured background.
TEST(PngEntry, HalfTransparentPaletteColourMixesWithTheBackground) {
  const fs::path path = PngSet() / "palette2-trns.png";
  const TReference reference = ReadReference(path);
  // Entry 1 of the palette has alpha 128 (the generator's tRNS 0, 128).
  int x = 0;
  int y = 0;
  while (reference.Sample(x, y, 3) != 128) {
    if (++x == reference.Width) {
      x = 0;
      ASSERT_LT(++y, reference.Height);
    }
  }
  pictures::TPanelFit fit{13, 11, {}};
  fit.Options.Background = {0, 0, 255};
  const auto entry = pictures::CreatePanelPicture(path.string(), fit);
  const std::uint8_t* pixel = AsPicture(*entry).FBitmap.ScanLine(y) + 3 * x;
  // Palette entry 1 is red 37, green 131, blue 202 (the generator's rule).
  EXPECT_EQ(pixel[2], (37 * 128 + 0 * 127 + 127) / 255);
  EXPECT_EQ(pixel[1], (131 * 128 + 0 * 127 + 127) / 255);
  EXPECT_EQ(pixel[0], (202 * 128 + 255 * 127 + 127) / 255);
}

// The file with its header chunk's width and height replaced (and its CRC
// made right again).
Bytes WithSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// The first byte of the first IDAT chunk's data.
std::size_t FirstIdatData(const Bytes& png) {
  const char* tag = "IDAT";
  return static_cast<std::size_t>(std::search(png.begin(), png.end(), tag, tag + 4) - png.begin()) + 4;
}

std::string LoadErrorOf(const TTempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.Write(name, bytes);
  try {
    pictures::CreateFileInfo(path);
  } catch (const pictures::TLoadError& e) {
    // The header probe refuses what it reads with the same words.
    if (bytes.size() >= 33 && FirstIdatData(bytes) > 33 + 8) {
      std::string probe = "(read)";
      try {
        pictures::ReadPictureHeader(path);
      } catch (const pictures::TLoadError& p) {
        probe = p.what();
      }
      const std::string full = e.what();
      if (full.find("IDAT") == std::string::npos && full.find("ends early") == std::string::npos) {
        EXPECT_EQ(probe, full);
      }
    }
    return e.what();
  }
  return "(loaded)";
}

TEST(PngEntry, BrokenFilesFailWithLibpngsMessage) {
  TTempDir dir;
  const Bytes good = ReadBytes(PngSet() / "rgb8.png");
  // The first IDAT chunk's checksum spoilt, its data left whole.
  Bytes crc = good;
  const std::size_t data = FirstIdatData(crc);
  const std::size_t length = (crc[data - 8] << 24) | (crc[data - 7] << 16) | (crc[data - 6] << 8) | crc[data - 5];
  crc[data + length] ^= 0x55;
  const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(FirstIdatData(good) + 20));
  Bytes notPng = good;
  notPng[1] = 'J';

  EXPECT_EQ(LoadErrorOf(dir, "empty.png", {}), "PNG error: file ends early");
  EXPECT_EQ(LoadErrorOf(dir, "cut.png", cut), "PNG error: file ends early");
  EXPECT_EQ(LoadErrorOf(dir, "crc.png", crc), "PNG error: IDAT: CRC error");
  EXPECT_EQ(LoadErrorOf(dir, "other.png", notPng), "PNG error: Not a PNG file");
  // Beyond the picture limits: the words BMP and JPEG use.
  EXPECT_EQ(LoadErrorOf(dir, "wide.png", WithSize(good, 16385, 1)),
            "PNG error: 16385 x 1 pixels is more than a picture may have (16384 a side, 16777216 in all)");
  EXPECT_EQ(LoadErrorOf(dir, "tall.png", WithSize(good, 1, 60000)),
            "PNG error: 1 x 60000 pixels is more than a picture may have (16384 a side, 16777216 in all)");
  EXPECT_EQ(LoadErrorOf(dir, "huge.png", WithSize(good, 8192, 4096)),
            "PNG error: 8192 x 4096 pixels is more than a picture may have (16384 a side, 16777216 in all)");
  // Beyond what the format allows.
  EXPECT_EQ(LoadErrorOf(dir, "invalid.png", WithSize(good, 0, 1)), "PNG error: Invalid IHDR data");
}

}  // namespace
}  // namespace lcdpic::testing
