// The preview box ImgPreview: what it shows for the focused picture row (a
// palette BMP and a JPEG, pixels checked in the shown image), the stretch
// rule, and every BMP kind of the public suite shown as the panel will show
// it: the colours that Qt's own BMP reader finds in the same file, cut to
// RGB565 as the payload carries them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QSplitter>
#include <QTest>

#include "window_fixture.h"
#include "pictures/file_info.h"
#include "window/image_box.h"
#include "window/picture_preview.h"

namespace lcdpic::window {
namespace {


constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// Quadrants: red, green / blue, white.
const QColor kQuadrants[2][2] = {{QColor(255, 0, 0), QColor(0, 160, 0)},
                                 {QColor(0, 0, 255), QColor(255, 255, 255)}};

// A 320 x 240 run-length 8-bit BMP with a four-colour table, one quadrant
// per colour. Rows are stored from the bottom up, as the file keeps them.
std::vector<std::uint8_t> QuadrantRle8Bmp() {
  lcdpic::testing::TBmpLayout layout;
  layout.Width = kPictureWidth;
  layout.Height = kPictureHeight;
  layout.BitsPerPixel = 8;
  layout.Compression = 1;  // run-length, 8 bits
  for (const auto& half : kQuadrants) {
    for (const QColor& c : half) {
      layout.Palette.insert(layout.Palette.end(), {std::uint8_t(c.blue()), std::uint8_t(c.green()),
                                                   std::uint8_t(c.red()), 0});
    }
  }
  for (int stored = 0; stored < kPictureHeight; ++stored) {
    const int y = kPictureHeight - 1 - stored;
    const std::uint8_t left = y < kPictureHeight / 2 ? 0 : 2;
    layout.RawPixels.insert(layout.RawPixels.end(),
                            {kPictureWidth / 2, left, kPictureWidth / 2, std::uint8_t(left + 1), 0, 0});
  }
  layout.RawPixels.insert(layout.RawPixels.end(), {0, 1});
  return lcdpic::testing::BuildBmp(layout);
}

std::vector<std::uint8_t> QuadrantJpeg() {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const QColor& c = kQuadrants[y < kPictureHeight / 2 ? 0 : 1][x < kPictureWidth / 2 ? 0 : 1];
      rgb.insert(rgb.end(), {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
    }
  }
  return lcdpic::testing::EncodeJpeg(kPictureWidth, kPictureHeight, 3, rgb, 95);
}

// A colour as the panel shows it: cut to RGB565, each channel's top bits
// repeated into its low ones.
QColor AsPanelShows(const QColor& c) {
  const auto widen = [](int value, int bits) {
    const int level = value >> (8 - bits);
    return (level << (8 - bits)) | (level >> (2 * bits - 8));
  };
  return QColor(widen(c.red(), 5), widen(c.green(), 6), widen(c.blue(), 5));
}

bool Near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class Preview : public testing::TWindowTest {
 protected:
  Preview() {
    ChooseLcdSize(QStringLiteral("320 X 240"));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Each quadrant's centre in the shown image, within `tolerance`.
  void ExpectQuadrants(int tolerance) {
    const QImage shown = ui.ImgPreview->Picture();
    ASSERT_EQ(shown.size(), QSize(kPictureWidth, kPictureHeight));
    for (int qy = 0; qy < 2; ++qy) {
      for (int qx = 0; qx < 2; ++qx) {
        const QColor got = shown.pixelColor(kPictureWidth / 4 + qx * kPictureWidth / 2, kPictureHeight / 4 + qy * kPictureHeight / 2);
        EXPECT_TRUE(Near(got, AsPanelShows(kQuadrants[qy][qx]), tolerance))
            << "quadrant " << qx << "," << qy << ": " << got.name().toStdString();
      }
    }
  }
};

TEST_F(Preview, ShowsTheFocusedPictureInItsColours) {
  Add({files.Write("quad.bmp", QuadrantRle8Bmp()), files.Write("quad.jpg", QuadrantJpeg()),
       files.Other("raw.bin")});
  ASSERT_EQ(list.RowCount(), 3) << testing::Describe(dialogs.Messages.front());
  EXPECT_EQ(list.FocusedRow(), 0);
  ExpectQuadrants(0);  // the palette's colours exactly as the panel shows them

  list.SetFocusedRow(1);
  ExpectQuadrants(8);  // JPEG is lossy; flat areas stay close

  list.SetFocusedRow(2);
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "a raw file shows no picture, not the last one";
}

TEST_F(Preview, ScalesDownOnlyWhenTheBoxIsNarrowerThanThePicture) {
  Add({files.Write("quad.jpg", QuadrantJpeg()), files.Bmp24("grad.bmp", kPictureWidth, kPictureHeight)});
  TImageBox& box = *ui.ImgPreview;
  ASSERT_LT(box.width(), kPictureWidth) << "the right panel starts narrower than the smallest panel size";
  EXPECT_TRUE(box.Stretch());
  const QRect fitted = box.PictureRect();
  EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(fitted));
  EXPECT_TRUE(fitted.width() == box.width() || fitted.height() == box.height()) << "as large as fits";
  EXPECT_NEAR(fitted.height(), fitted.width() * kPictureHeight / kPictureWidth, 1) << "aspect ratio kept";
  EXPECT_NEAR(fitted.center().x(), box.width() / 2, 1) << "centred";
  EXPECT_NEAR(fitted.center().y(), box.height() / 2, 1);

  // The operator widens the right panel; the next focused picture is shown
  // at its natural size, centred.
  ui.Splitter->setSizes({300, 600});
  QTest::qWait(0);
  ASSERT_GT(box.width(), kPictureWidth);
  list.SetFocusedRow(1);
  EXPECT_FALSE(box.Stretch());
  EXPECT_EQ(box.PictureRect().size(), QSize(kPictureWidth, kPictureHeight));
  EXPECT_NEAR(box.PictureRect().center().x(), box.width() / 2, 1);
}

struct TSuiteCase {
  const char* File;
  // Bits each channel has in the file. Qt widens a 5-bit value by shifting,
  // the panel to the full range (31 shows as 255); both keep the value in
  // the top bits, and only those that the file and RGB565 both have are
  // compared.
  int RedBits = 8;
  int GreenBits = 8;
  int BlueBits = 8;
};

void PrintTo(const TSuiteCase& c, std::ostream* os) { *os << c.File; }

bool SameTopBits(const QColor& a, const QColor& b, const TSuiteCase& c) {
  auto same = [](int x, int y, int fileBits, int panelBits) {
    const int bits = std::min(fileBits, panelBits);
    return x >> (8 - bits) == y >> (8 - bits);
  };
  return same(a.red(), b.red(), c.RedBits, 5) && same(a.green(), b.green(), c.GreenBits, 6) &&
         same(a.blue(), b.blue(), c.BlueBits, 5);
}

class SuitePreview : public ::testing::TestWithParam<TSuiteCase> {};

TEST_P(SuitePreview, MatchesQtsOwnReadingCutToRgb565) {
  const std::string path = std::string(LCDPIC_TESTDATA_DIR) + "/bmpsuite/g/" + GetParam().File;
  const std::unique_ptr<pictures::TFileInfo> entry = pictures::CreateFileInfo(path);
  const auto* picture = dynamic_cast<const pictures::TImgFile*>(entry.get());
  ASSERT_NE(picture, nullptr);
  const QImage shown = PreviewImage(*picture).convertToFormat(QImage::Format_RGB32);
  const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(expected.isNull()) << "Qt cannot read " << path;
  ASSERT_EQ(shown.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (!SameTopBits(shown.pixelColor(x, y), expected.pixelColor(x, y), GetParam()) &&
          differing++ < 3) {
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << shown.pixelColor(x, y).name().toStdString()
                      << " instead of " << expected.pixelColor(x, y).name().toStdString();
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bmpsuite, SuitePreview,
    ::testing::Values(
        TSuiteCase{"pal1.bmp"}, TSuiteCase{"pal1bg.bmp"}, TSuiteCase{"pal1wb.bmp"},
        TSuiteCase{"pal4.bmp"}, TSuiteCase{"pal4gs.bmp"}, TSuiteCase{"pal4rle.bmp"},
        TSuiteCase{"pal8.bmp"}, TSuiteCase{"pal8-0.bmp"}, TSuiteCase{"pal8gs.bmp"},
        TSuiteCase{"pal8nonsquare.bmp"}, TSuiteCase{"pal8os2.bmp"}, TSuiteCase{"pal8rle.bmp"},
        TSuiteCase{"pal8topdown.bmp"}, TSuiteCase{"pal8v4.bmp"}, TSuiteCase{"pal8v5.bmp"},
        TSuiteCase{"pal8w124.bmp"}, TSuiteCase{"pal8w125.bmp"}, TSuiteCase{"pal8w126.bmp"},
        TSuiteCase{"rgb16.bmp", 5, 5, 5}, TSuiteCase{"rgb16bfdef.bmp", 5, 5, 5},
        TSuiteCase{"rgb16-565.bmp", 5, 6, 5}, TSuiteCase{"rgb16-565pal.bmp", 5, 6, 5},
        TSuiteCase{"rgb24.bmp"}, TSuiteCase{"rgb24pal.bmp"}, TSuiteCase{"rgb32.bmp"},
        TSuiteCase{"rgb32bf.bmp"}, TSuiteCase{"rgb32bfdef.bmp"}),
    [](const auto& info) {
      std::string name = info.param.File;
      name = name.substr(0, name.find('.'));
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace lcdpic::window
