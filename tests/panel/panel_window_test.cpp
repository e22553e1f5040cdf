// The panel window over a board on a real pseudo-terminal, driven the way a
// person and the tool drive it: pictures sent through the comm device,
// stored ones clicked, the window closed.
#include "panel/panel_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "bmp_builder.h"
#include "jpeg_writer.h"
#include "panel/fault_controls.h"
#include "panel/progress_bar.h"
#include "protocol/lcd_size.h"
#include "protocol/send_picture_file.h"
#include "serial/comm_device.h"
#include "serial/port_list.h"
#include "temp_dir.h"
#include "text_contrast.h"

namespace lcdpic::panel {
namespace {

using Bytes = std::vector<std::uint8_t>;
// A 64x48 panel keeps each RGB565 payload at 64 * 48 * 2 = 6144 bytes.
constexpr protocol::TLcdSize kPanel{64, 48};
// Every wait on the window gives up after this many milliseconds, so a board that never answers
// fails the test instead of hanging it.
constexpr int kWaitMs = 10000;

// Red, green, blue per pixel, top row first.
struct TRgb {
  int Width = 0;
  int Height = 0;
  Bytes Pixels;
};

// What the panel must show for a picture: each colour cut to 5-6-5 bits and
// widened again with its top bits repeated, as a panel's 16-bit colours are
// shown on an 8-bit screen.
QImage RoundTrip(const TRgb& rgb) {
  QImage image(rgb.Width, rgb.Height, QImage::Format_RGB32);
  // Example: 0x85 keeps 0x80 and refills its low three bits with its top three (4), giving 0x84;
  // widen6 turns 0x85 into 0x84 | 2 = 0x86.
  auto widen5 = [](int v) { return (v & 0xF8) | (v >> 5); };
  auto widen6 = [](int v) { return (v & 0xFC) | (v >> 6); };
  for (int y = 0; y < rgb.Height; ++y) {
    for (int x = 0; x < rgb.Width; ++x) {
      // Pixels holds three bytes per pixel, row after row, so pixel (x, y) starts at (y * Width +
      // x) * 3.
      const std::uint8_t* p = &rgb.Pixels[(static_cast<std::size_t>(y) * rgb.Width + x) * 3];
      image.setPixel(x, y, qRgb(widen5(p[0]), widen6(p[1]), widen5(p[2])));
    }
  }
  return image;
}

// Neighbouring pixels differ in every channel, so a lost, doubled or swapped
// byte shows.
TRgb Pattern(int width, int height, int seed) {
  TRgb rgb{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Across x, red steps by 5 and green by 7, and the seed shifts every channel, so two seeds
      // give two different pictures.
      rgb.Pixels.push_back(static_cast<std::uint8_t>(x * 5 + y + seed));
      rgb.Pixels.push_back(static_cast<std::uint8_t>(y * 3 + x * 7 + seed));
      rgb.Pixels.push_back(static_cast<std::uint8_t>((x ^ y) * 4 + seed));
    }
  }
  return rgb;
}

Bytes Bmp24(const TRgb& rgb) {
  testing::TBmpLayout layout;
  layout.Width = rgb.Width;
  layout.Height = rgb.Height;
  for (int y = 0; y < rgb.Height; ++y) {
    auto& row = layout.Rows.emplace_back();
    for (int x = 0; x < rgb.Width; ++x) {
      const std::uint8_t* p = &rgb.Pixels[(static_cast<std::size_t>(y) * rgb.Width + x) * 3];
      // A BMP pixel is stored blue, green, red, so the bytes are written in reverse order.
      row.insert(row.end(), {p[2], p[1], p[0]});
    }
  }
  return testing::BuildBmp(layout);
}

// The test's own decode of a JPEG file, libjpeg with its defaults.
TRgb DecodeJpeg(const std::string& path) {
  TRgb rgb;
  FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened yields an empty 0x0 picture.
  if (file == nullptr) return rgb;
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // This is set after the header is read and before decompression starts, so every scanline comes
  // out as three RGB bytes, matching the layout of Pixels.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  rgb.Width = static_cast<int>(info.output_width);
  rgb.Height = static_cast<int>(info.output_height);
  rgb.Pixels.resize(static_cast<std::size_t>(rgb.Width) * rgb.Height * 3);
  while (info.output_scanline < info.output_height) {
    // Each call decodes one scanline straight into its row of Pixels and moves output_scanline on
    // by one, which ends the loop.
    JSAMPROW row = &rgb.Pixels[static_cast<std::size_t>(info.output_scanline) * rgb.Width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return rgb;
}

// Rows [from, to) of both pictures, compared pixel by pixel as 8-bit RGB.
bool SameRows(const QImage& shown, const QImage& expected, int from, int to, std::string* first) {
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      // Packed QRgb values are compared; the first difference stops the scan and leaves its place
      // and both values in hex in *first.
      if (shown.pixel(x, y) != expected.pixel(x, y)) {
        *first = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": shown " +
                 QString::number(shown.pixel(x, y), 16).toStdString() + ", expected " +
                 QString::number(expected.pixel(x, y), 16).toStdString();
        return false;
      }
    }
  }
  return true;
}

class PanelWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    board::TLineSetupError error;
    // When the pseudo-terminal cannot be set up, error says why, and the assertion ends SetUp
    // there.
    FBoard = board::TVirtualBoard::OnPty({"panel", true}, &error);
    ASSERT_TRUE(FBoard) << error.What << ": " << error.Os.text;
    // The screen's handlers are attached before Start, so they are in place from the board's first
    // byte.
    FBoard->Watch(FScreen.Handlers());
    board::TBoardOptions options;
    options.Panel = kPanel;
    FBoard->Start(options);
    FWindow = std::make_unique<TPanelWindow>(*FBoard, FScreen);
    FWindow->show();
  }

  void TearDown() override {
    // The window, built over *FBoard, is ended before the board it refers to.
    FWindow.reset();
    FBoard.reset();
  }

  // "" once the board took it, else why not.
  std::string Send(const std::string& path, std::uint8_t number) {
    // The file goes to the board's own port path, as the tool would send it.
    return protocol::SendPictureFile(FBoard->PortPath(), path, number);
  }

  bool WaitForLog(const QString& part) {
    // This polls the whole log joined into one text until it contains part, or gives up after
    // kWaitMs.
    return QTest::qWaitFor([&] { return FWindow->LogLines().join('\n').contains(part); }, kWaitMs);
  }

  testing::TTempDir FDir;
  board::TBoardScreen FScreen{kPanel};
  std::unique_ptr<board::TVirtualBoard> FBoard;
  std::unique_ptr<TPanelWindow> FWindow;
};

TEST_F(PanelWindow, ShowsTheSentPictureAsItsRgb565PayloadGivesIt) {
  struct TCase {
    const char* Name;
    std::string File;
    TRgb Expected;
  };
  const TRgb bmp = Pattern(kPanel.Width, kPanel.Height, 0);
  const TRgb forJpeg = Pattern(kPanel.Width, kPanel.Height, 40);
  // JPEG at quality 90 loses detail, so the expected picture is the test's own decode of the
  // written file, not the pattern.
  const std::string jpegPath = FDir.Write("pattern.jpg", testing::EncodeJpeg(kPanel.Width, kPanel.Height, 3,
                                                                             forJpeg.Pixels, 90));
  const std::vector<TCase> cases = {
      {"24-bit BMP", FDir.Write("pattern.bmp", Bmp24(bmp)), bmp},
      {"JPEG", jpegPath, DecodeJpeg(jpegPath)},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ++number;
    ASSERT_EQ(Send(c.File, static_cast<std::uint8_t>(number)), "");
    // Both the log line and a full progress bar are awaited before the panel is read, so the
    // comparison sees the finished picture.
    ASSERT_TRUE(WaitForLog(QStringLiteral("picture %1 complete").arg(number)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FWindow->Progress->value() == FWindow->Progress->maximum(); },
                                kWaitMs));
    const QImage shown = FWindow->PanelImage();
    ASSERT_EQ(shown.size(), QSize(kPanel.Width, kPanel.Height));
    std::string mismatch;
    EXPECT_TRUE(SameRows(shown, RoundTrip(c.Expected), 0, kPanel.Height, &mismatch)) << mismatch;
    EXPECT_TRUE(FWindow->PictureLabel->text().contains(QStringLiteral("number %1").arg(number)));
  }
}

TEST_F(PanelWindow, APayloadThatStopsHalfWayShowsTheTopHalfAndReadableProgress) {
  const TRgb rgb = Pattern(kPanel.Width, kPanel.Height, 9);
  const QImage expected = RoundTrip(rgb);
  // A frame is built by hand and written raw, because sending the file would deliver the whole
  // payload.
  Bytes wire = {0xAA, 0x06, 0x05, kPanel.Width, 0, kPanel.Height, 0, 0xCC, 0x33, 0xC3, 0x3C};
  // half = 64 * 48 = 3072 bytes, half of the 6144-byte payload; the loop writes 3072 / 2 = 1536
  // pixels, which is 24 of 48 rows.
  const std::size_t half = static_cast<std::size_t>(kPanel.Width) * kPanel.Height;  // bytes: half the rows
  for (std::size_t i = 0; i < half / 2; ++i) {
    const std::uint8_t* p = &rgb.Pixels[i * 3];
    // The pixel is packed as RGB565 and sent high byte first: (0xFF, 0x80, 0x10) gives (31 << 11)
    // | (32 << 5) | 2 = 0xFC02, so FC then 02.
    const int word = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
    wire.push_back(static_cast<std::uint8_t>(word >> 8));
    wire.push_back(static_cast<std::uint8_t>(word & 0xFF));
  }
  const int fd = open(FBoard->PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));

  EXPECT_TRUE(WaitForLog(QStringLiteral("picture 5 cut off: its payload stopped after %1 of %2 bytes")
                             .arg(half)
                             .arg(half * 2)));
  close(fd);
  const QImage shown = FWindow->PanelImage();
  std::string mismatch;
  EXPECT_TRUE(SameRows(shown, expected, 0, kPanel.Height / 2, &mismatch)) << "top half: " << mismatch;
  // Rows that never arrived must stay black.
  QImage black(kPanel.Width, kPanel.Height, QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_TRUE(SameRows(shown, black, kPanel.Height / 2, kPanel.Height, &mismatch)) << "bottom half: " << mismatch;
  EXPECT_TRUE(FWindow->PictureLabel->text().contains(QStringLiteral("cut off")));
  EXPECT_TRUE(FWindow->Stored->count() == 0) << "a cut-off picture is not stored";

  // Half way the bar's text lies over both its parts and reads over each.
  ASSERT_EQ(FWindow->Progress->value(), FWindow->Progress->maximum() / 2);
  const QImage bar = FWindow->Progress->grab().toImage();
  // grab() gives device pixels, so the logical Inside rectangle is scaled by the image's pixel
  // ratio before it is measured.
  const qreal scale = bar.devicePixelRatio();
  const QRect inside = FWindow->Progress->Inside();
  const auto [filled, empty] = fixtures::MeasureTextOverBar(
      bar, QRect(QPoint(int(inside.left() * scale), int(inside.top() * scale)),
                 QPoint(int(inside.right() * scale), int(inside.bottom() * scale))));
  EXPECT_GT(filled.Pixels, 20) << "text over the filled part";
  EXPECT_GT(empty.Pixels, 20) << "text over the unfilled part";
  // 4.5:1 is the WCAG minimum contrast for normal text.
  EXPECT_GE(filled.BestContrast, 4.5);
  EXPECT_GE(empty.BestContrast, 4.5);
}

TEST_F(PanelWindow, ClickingAStoredNumberShowsThatPicture) {
  const TRgb first = Pattern(kPanel.Width, kPanel.Height, 1);
  const TRgb second = Pattern(kPanel.Width, kPanel.Height, 77);
  // The numbers are sent out of order, 12 then 3, so the list's ascending order is what puts
  // picture 3 in row 0.
  ASSERT_EQ(Send(FDir.Write("first.bmp", Bmp24(first)), 12), "");
  ASSERT_EQ(Send(FDir.Write("second.bmp", Bmp24(second)), 3), "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return FWindow->Stored->count() == 2; }, kWaitMs));
  ASSERT_TRUE(WaitForLog(QStringLiteral("picture 3 complete")));

  QListWidget* stored = FWindow->Stored;
  EXPECT_EQ(stored->item(0)->text(), QStringLiteral("picture 3"));
  EXPECT_EQ(stored->item(1)->text(), QStringLiteral("picture 12"));
  std::string mismatch;
  // Row 1 is clicked first, so each click must replace the picture shown before it.
  for (const auto& [row, number, rgb] : {std::tuple{1, 12, first}, std::tuple{0, 3, second}}) {
    SCOPED_TRACE(number);
    QTest::mouseClick(stored->viewport(), Qt::LeftButton, {}, stored->visualItemRect(stored->item(row)).center());
    EXPECT_EQ(FWindow->StoredShown(), number);
    EXPECT_TRUE(SameRows(FWindow->PanelImage(), RoundTrip(rgb), 0, kPanel.Height, &mismatch)) << mismatch;
    EXPECT_TRUE(FWindow->PictureLabel->text().contains(QStringLiteral("number %1").arg(number)));
  }
}

TEST_F(PanelWindow, ClosingTheWindowEndsTheBoardAndUnregistersItsPort) {
  const std::filesystem::path link = FBoard->PortPath();
  auto listed = [&] {
    // A folder that does not exist stands for the system ports, so only entries from the virtual
    // port folder are listed.
    for (const auto& port : serial::LoadPorts("/nonexistent", serial::VirtualPortFolder())) {
      if (port.path == link.string()) return true;
    }
    return false;
  };
  ASSERT_TRUE(listed());
  EXPECT_TRUE(FWindow->close());
  EXPECT_TRUE(FBoard->Ended());
  EXPECT_FALSE(listed());
  // symlink_status is used so the check finds a dangling link that exists() would miss.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  serial::TCommDevice device("", false);
  EXPECT_FALSE(device.OpenPort(link.string()));
}

TEST_F(PanelWindow, EveryControlIsNamedByItsCaption) {
  for (QWidget* widget : FWindow->findChildren<QWidget*>()) {
    // Controls a person reaches, not the parts inside them (a spin box's edit,
    // a list's scroll bars).
    const QWidget* parent = widget->parentWidget();
    // Widgets whose parent is a spin box, combo box or scroll area are parts of another control
    // and need no name of their own.
    const bool part = parent != nullptr && (parent->inherits("QAbstractSpinBox") || parent->inherits("QComboBox") ||
                                            parent->inherits("QAbstractScrollArea"));
    const bool control = widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(FWindow.get()) &&
                         !widget->inherits("QScrollBar") && !part;
    if (control) {
      EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
    }
  }
  EXPECT_EQ(FWindow->Stored->accessibleName(), QStringLiteral("Stored pictures"));
  EXPECT_EQ(FWindow->Faults->HangupAfter->accessibleName(), QStringLiteral("Hang up after (payload bytes)"));
}

TEST_F(PanelWindow, FaultControlsChangeTheRunningBoard) {
  // The board's options are read right after each change without a wait, so the controls must
  // reach the running board at once.
  FWindow->Faults->AckByte->setCurrentIndex(FWindow->Faults->AckByte->findText(QStringLiteral("0x99")));
  FWindow->Faults->Silent->setChecked(true);
  EXPECT_EQ(FBoard->Options().AckByte, 0x99);
  EXPECT_TRUE(FBoard->Options().Silent);

  const int fd = open(FBoard->PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // With Silent set, the board must log that it did not echo this seven-byte frame.
  const Bytes link = {0xAA, 0x01, 0x03, 0xCC, 0x33, 0xC3, 0x3C};
  ASSERT_EQ(write(fd, link.data(), link.size()), 7);
  EXPECT_TRUE(WaitForLog(QStringLiteral("fault: echo aa 01 03 cc 33 c3 3c not sent")))
      << FWindow->LogLines().join(u'\n').toStdString();
  close(fd);
}

}  // namespace
}  // namespace lcdpic::panel
