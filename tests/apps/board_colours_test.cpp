// Every kind of picture the tool reads, sent by `lcdpic send` to the board
// emulator: the panel shows exactly the preview (the payload expanded, as
// the window shows it), and that is the source file's colours, as Qt's own
// readers find them, cut to RGB565.
#include <signal.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "cli_board_fixture.h"
#include "jpeg_writer.h"
#include "pictures/file_info.h"
#include "pictures/picture_as_shown.h"
#include "png_writer.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A colour per pixel that differs from its neighbours in every channel.
std::array<std::uint8_t, 3> ColourAt(int x, int y) {
  return {static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 3 + x * 7),
          static_cast<std::uint8_t>(x ^ y)};
}

Bytes RgbPixels() {
  Bytes rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto c = ColourAt(x, y);
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  }
  return rgb;
}

// Each row's pixels made by `pixel`, as BMP rows.
template <class Pixel>
TBmpLayout Rows(int bitsPerPixel, Pixel pixel) {
  TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  layout.BitsPerPixel = bitsPerPixel;
  for (int y = 0; y < kHeight; ++y) {
    Bytes& row = layout.Rows.emplace_back();
    for (int x = 0; x < kWidth; ++x) pixel(row, x, y);
  }
  return layout;
}

void PutWord(Bytes& row, unsigned word) {
  row.insert(row.end(), {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
}

Bytes TrueColour(int bitsPerPixel) {
  return BuildBmp(Rows(bitsPerPixel, [bitsPerPixel](Bytes& row, int x, int y) {
    const auto [r, g, b] = ColourAt(x, y);
    row.insert(row.end(), {b, g, r});
    if (bitsPerPixel == 32) row.push_back(0x5A);  // never looked at
  }));
}

Bytes Rgb565() {
  TBmpLayout layout = Rows(16, [](Bytes& row, int x, int y) {
    const auto [r, g, b] = ColourAt(x, y);
    PutWord(row, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  });
  layout.Compression = 3;
  layout.Masks = {0xF800, 0x07E0, 0x001F};
  return BuildBmp(layout);
}

Bytes Rgb555() {
  return BuildBmp(Rows(16, [](Bytes& row, int x, int y) {
    const auto [r, g, b] = ColourAt(x, y);
    PutWord(row, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  }));
}

// Palette pictures: blocks of 8 x 8 pixels, each block one of the table's
// colours.
int IndexAt(int x, int y, int colours) { return (x / 8 + (y / 8) * 3) % colours; }

Bytes Table(int colours) {
  Bytes table;
  for (int i = 0; i < colours; ++i) {
    table.insert(table.end(), {static_cast<std::uint8_t>(255 - i * 53), static_cast<std::uint8_t>(i * 91 + 5),
                               static_cast<std::uint8_t>(i * 37 + 20), 0});
  }
  return table;
}

Bytes Palette(int bitsPerPixel) {
  const int colours = 1 << bitsPerPixel;
  TBmpLayout layout = Rows(bitsPerPixel, [bitsPerPixel, colours](Bytes& row, int x, int y) {
    const int perByte = 8 / bitsPerPixel;
    if (x % perByte == 0) row.push_back(0);
    row.back() |= static_cast<std::uint8_t>(IndexAt(x, y, colours) << (8 - bitsPerPixel * (x % perByte + 1)));
  });
  layout.Palette = Table(colours);
  return BuildBmp(layout);
}

// The same blocks as runs of 8 pixels, rows stored from the bottom up.
Bytes RunLength(int bitsPerPixel) {
  const int colours = 1 << bitsPerPixel;
  TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  layout.BitsPerPixel = bitsPerPixel;
  layout.Compression = bitsPerPixel == 8 ? 1 : 2;
  layout.Palette = Table(colours);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; x += 8) {
      const int index = IndexAt(x, y, colours);
      layout.RawPixels.insert(layout.RawPixels.end(),
                              {8, static_cast<std::uint8_t>(bitsPerPixel == 8 ? index : index * 0x11)});
    }
    layout.RawPixels.insert(layout.RawPixels.end(), {0, 0});
  }
  layout.RawPixels.insert(layout.RawPixels.end(), {0, 1});
  return BuildBmp(layout);
}

struct TKindCase {
  const char* File;
  Bytes (*Make)();
  // Bits of red, green and blue in the file: only those are compared with
  // Qt's reading, which widens fewer than 8 by shifting.
  std::array<int, 3> Bits{8, 8, 8};
};

const std::vector<TKindCase> kKinds{
    {"rgb565.bmp", Rgb565, {5, 6, 5}},
    {"rgb555.bmp", Rgb555, {5, 5, 5}},
    {"rgb24.bmp", [] { return TrueColour(24); }},
    {"rgb32.bmp", [] { return TrueColour(32); }},
    {"pal8.bmp", [] { return Palette(8); }},
    {"pal4.bmp", [] { return Palette(4); }},
    {"pal1.bmp", [] { return Palette(1); }},
    {"pal8rle.bmp", [] { return RunLength(8); }},
    {"pal4rle.bmp", [] { return RunLength(4); }},
    {"photo.jpg", [] { return EncodeJpeg(kWidth, kHeight, 3, RgbPixels(), 90); }},
    {"picture.png", [] { return EncodePng(kWidth, kHeight, 3, RgbPixels()); }},
};

Bytes RgbOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  Bytes bytes;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = rgb.constScanLine(y);
    bytes.insert(bytes.end(), row, row + 3 * rgb.width());
  }
  return bytes;
}

Bytes ReadRgb(const fs::path& file) {
  const QImage image(QString::fromStdString(file.string()));
  EXPECT_FALSE(image.isNull()) << "Qt cannot read " << file;
  EXPECT_EQ(image.size(), QSize(kWidth, kHeight)) << file;
  return RgbOf(image);
}

// How many pixels of the received payload differ from Qt's reading of the
// file in the bits both have.
int DifferingFromSource(const std::string& received, const Bytes& source, const std::array<int, 3>& bits) {
  int differing = 0;
  for (std::size_t i = 0; 2 * i + 1 < received.size() && 3 * i + 2 < source.size(); ++i) {
    const unsigned word = (static_cast<std::uint8_t>(received[2 * i]) << 8) | static_cast<std::uint8_t>(received[2 * i + 1]);
    const std::array<unsigned, 3> sent{word >> 11, (word >> 5) & 0x3F, word & 0x1F};
    const std::array<int, 3> panelBits{5, 6, 5};
    for (int c = 0; c < 3; ++c) {
      const int kept = std::min(bits[c], panelBits[c]);
      if ((sent[c] >> (panelBits[c] - kept)) != (source[3 * i + c] >> (8 - kept))) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

class BoardColours : public TCliBoardTest {};

TEST_F(BoardColours, EveryKindArrivesAsPreviewedInTheSourcesColours) {
  const fs::path out = FDir.Path() / "received";
  const std::string port = StartBoard({"--out", out.string(), "--panel", "320x240"});
  std::vector<std::string> args{"send", "--port", port, "--size", "320x240", "--pause-ms", "0"};
  for (const TKindCase& kind : kKinds) args.push_back(FDir.Write(kind.File, kind.Make()));
  const TProcessRun run = Lcdpic(args);
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);

  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    const TKindCase& kind = kKinds[i];
    SCOPED_TRACE(kind.File);
    char stem[8];
    std::snprintf(stem, sizeof stem, "%03zu", i + 1);
    const fs::path file = FDir.Path() / kind.File;
    const auto entry = pictures::CreateFileInfo(file.string());
    const pictures::TPictureAsShown preview =
        pictures::PictureAsShown(dynamic_cast<const pictures::TImgFile&>(*entry));
    EXPECT_TRUE(ReadRgb(out / (std::string(stem) + ".png")) == preview.Rgb) << "the panel shows another picture";

    const std::string received = SlurpFile(out / (std::string(stem) + ".rgb565"));
    ASSERT_EQ(received.size(), std::size_t{kWidth} * kHeight * 2);
    EXPECT_EQ(DifferingFromSource(received, ReadRgb(file), kind.Bits), 0) << "pixels not in the file's colours";
  }
}

// A 16-bit file prepared with the board's byte order reaches the board
// exactly as stored when asked; without the option its words are read as
// the values they are.
TEST_F(BoardColours, Bmp16AsStoredSendsTheFilesBytes) {
  TBmpLayout layout = Rows(16, [](Bytes& row, int x, int y) {
    const auto [r, g, b] = ColourAt(x, y);
    const unsigned word = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    row.insert(row.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
  });
  layout.Height = -kHeight;  // top row first, as the payload goes
  layout.Compression = 3;
  layout.Masks = {0xF800, 0x07E0, 0x001F};
  const Bytes bmp = BuildBmp(layout);
  const std::string file = FDir.Write("prepared.bmp", bmp);
  const Bytes stored(bmp.end() - kWidth * kHeight * 2, bmp.end());

  const fs::path out = FDir.Path() / "received";
  const std::string port = StartBoard({"--out", out.string(), "--panel", "320x240"});
  const TProcessRun run = Lcdpic({"send", "--port", port, "--size", "320x240", "--pause-ms", "0",
                                  "--bmp16-as-stored", file});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);
  EXPECT_TRUE(SlurpFile(out / "001.rgb565") == std::string(stored.begin(), stored.end()));
}

}  // namespace
}  // namespace lcdpic::testing
