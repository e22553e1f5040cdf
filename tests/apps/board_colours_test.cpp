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
#include "pictures/file_info.h"
#include "pictures/picture_as_shown.h"
#include "picture_kinds.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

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
  const std::vector<TPictureKindFile> kinds = EveryPictureKind(kWidth, kHeight);
  std::vector<std::string> args{"send", "--port", port, "--size", "320x240", "--pause-ms", "0"};
  for (const TPictureKindFile& kind : kinds) args.push_back(FDir.Write(kind.Name, kind.Bytes));
  const TProcessRun run = Lcdpic(args);
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);

  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const TPictureKindFile& kind = kinds[i];
    SCOPED_TRACE(kind.Name);
    char stem[8];
    std::snprintf(stem, sizeof stem, "%03zu", i + 1);
    const fs::path file = FDir.Path() / kind.Name;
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
  TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = -kHeight;  // top row first, as the payload goes
  layout.BitsPerPixel = 16;
  for (int y = 0; y < kHeight; ++y) {
    Bytes& row = layout.Rows.emplace_back();
    for (int x = 0; x < kWidth; ++x) row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  }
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
