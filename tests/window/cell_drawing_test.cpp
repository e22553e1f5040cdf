// How the list's cells read on screen, measured on the real list rendered
// offscreen: the progress text against both parts of its bar, selected or
// not, a failed or stopped row, and long paths cut in the middle so the
// file's own name shows, with the whole path in the tooltip and the
// accessible description; the file name's column takes a wider list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "text_contrast.h"
#include "window/file_list_cells.h"
#include "window/file_list_widget.h"

namespace lcdpic::window {
namespace {

using fixtures::MeasureTextOverBar;
using fixtures::TTextOverBar;

// A 700 by 200 list with two rows at 54 percent and a speed note, its progress column 200 pixels
// wide, shown and exposed so that grab paints real pixels.
class CellDrawing : public ::testing::Test {
 protected:
  CellDrawing() {
    list.resize(700, 200);
    for (int i = 0; i < 2; ++i) {
      const int row = list.AppendRow();
      list.SetCellText(row, kColFileName, QStringLiteral("/p/%1.bmp").arg(i));
      // At 54 percent the bar's edge falls inside the text's span, so the text lies partly over
      // the filled and partly over the unfilled part, which the contrast test measures.
      list.SetPercent(row, 54);
      list.Model().SetProgressNote(row, QStringLiteral("123.4 kB/s"));
    }
    list.setColumnWidth(kColProgress, 200);
    list.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.SetFocusedRow(0);  // row 0 selected, row 1 not
  }


  // Grabs the viewport in device pixels and maps the cell, given in logical pixels, through the
  // device pixel ratio, insetting 4 pixels at the top left and 5 at the bottom right to keep
  // borders out; e.g. cell (0,0)-(199,29) at ratio 2 becomes (8,8)-(388,48).
  std::pair<TTextOverBar, TTextOverBar> MeasureText(int row) {
    const QImage shot = list.viewport()->grab().toImage();
    const qreal scale = shot.devicePixelRatio();
    const QRect cell = list.visualRect(list.Model().index(row, kColProgress));
    const QRect inside(QPoint(int((cell.left() + 4) * scale), int((cell.top() + 4) * scale)),
                       QPoint(int((cell.right() - 5) * scale), int((cell.bottom() - 5) * scale)));
    return MeasureTextOverBar(shot, inside);
  }

  TFileListWidget list;
};

TEST_F(CellDrawing, ProgressTextReadsOverBothPartsOfTheBarSelectedOrNot) {
  // Row 0 is selected and row 1 is not, so both selection states are measured.
  for (int row : {0, 1}) {
    SCOPED_TRACE(row == 0 ? "selected" : "not selected");
    const auto [filled, empty] = MeasureText(row);
    EXPECT_GT(filled.Pixels, 20) << "text over the filled part";
    EXPECT_GT(empty.Pixels, 20) << "text over the unfilled part";
    // 4.5:1 is the contrast ratio commonly required for body text, demanded over each part of the
    // bar.
    EXPECT_GE(filled.BestContrast, 4.5);
    EXPECT_GE(empty.BestContrast, 4.5);
  }
}

TEST_F(CellDrawing, AFailedOrStoppedRowSaysSoInsteadOfItsPercentage) {
  // A failed row carries its message as the cell's tooltip.
  list.Model().SetProgressOutcome(1, TProgressOutcome::Failed, QStringLiteral("端口已断开: /dev/x"));
  const QModelIndex cell = list.Model().index(1, kColProgress);
  EXPECT_EQ(list.Model().data(cell, Qt::ToolTipRole).toString(), QStringLiteral("端口已断开: /dev/x"));
  // The cell is grabbed in the Failed and then the Stopped state; different images show the two
  // outcomes are drawn differently.
  const QImage before = list.viewport()->grab(list.visualRect(cell)).toImage();
  list.Model().SetProgressOutcome(1, TProgressOutcome::Stopped);
  const QImage after = list.viewport()->grab(list.visualRect(cell)).toImage();
  EXPECT_NE(before, after) << "failed and stopped read differently";
  EXPECT_EQ(ProgressOutcomeText(TProgressOutcome::Failed), QStringLiteral("发送失败"));
  EXPECT_EQ(ProgressOutcomeText(TProgressOutcome::Stopped), QStringLiteral("已停止"));
  // No blue bar that looks in progress.
  const QImage shot = list.viewport()->grab().toImage();
  const QRect rect = list.visualRect(cell);
  const qreal scale = shot.devicePixelRatio();
  // The pixel 6 pixels in from the cell's left edge, scaled to device pixels, would be bar colour
  // if a bar were drawn; a strong blue with little red would look like progress.
  const QColor left(shot.pixel(QPoint(rect.left() + 6, rect.top() + 4) * scale));
  EXPECT_FALSE(left.blue() > 180 && left.red() < 90) << left.name().toStdString();
}

TEST(PathElision, KeepsTheFileNameAndCutsTheFolders) {
  const QFontMetrics metrics(QApplication::font());
  const QString folder = QStringLiteral("/home/operator/pictures/panels/a-rather-long-folder-name/");
  // Three names in one folder at 160 and 120 pixels; each cut path must keep its leading "/" and
  // its file name, show the ellipsis U+2026 and fit the width.
  struct TCase {
    const char* Name;
    int Width;
  } cases[] = {{"sample-1.bmp", 160}, {"sample-2.bmp", 160}, {"sample-3.bmp", 120}};
  QStringList shown;
  for (const TCase& c : cases) {
    const QString path = folder + QString::fromLatin1(c.Name);
    const QString elided = ElidePath(path, metrics, c.Width);
    SCOPED_TRACE(elided.toStdString());
    EXPECT_TRUE(elided.endsWith(QString::fromLatin1(c.Name)));
    EXPECT_TRUE(elided.startsWith(QStringLiteral("/")));
    EXPECT_TRUE(elided.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(elided), c.Width);
    shown << elided;
  }
  // The first two names differ only in one digit, so they read apart only if the file name
  // survives the cut.
  EXPECT_NE(shown[0], shown[1]) << "files in one folder read apart";
  const QString shortPath = QStringLiteral("/p/a.bmp");
  // A path that fits is returned unchanged, with no ellipsis added.
  EXPECT_EQ(ElidePath(shortPath, metrics, 400), shortPath);
  // A name too long for the cell on its own is cut itself, in its middle.
  const QString longName = QStringLiteral("/p/") + QString(60, u'n') + QStringLiteral(".bmp");
  // Sixty "n"s cannot fit in 80 pixels, so the name itself is cut, still ending in ".bmp".
  const QString cut = ElidePath(longName, metrics, 80);
  EXPECT_TRUE(cut.endsWith(QStringLiteral(".bmp")));
  EXPECT_LE(metrics.horizontalAdvance(cut), 80);
}

// The name cell's tooltip and accessible description both carry the full path, whatever the cell
// shows.
TEST_F(CellDrawing, TheFullPathIsTheNameCellsTooltipAndDescription) {
  const QString path = QStringLiteral("/home/operator/pictures/a-long-folder/one.bmp");
  list.SetCellText(0, kColFileName, path);
  const QModelIndex cell = list.Model().index(0, kColFileName);
  EXPECT_EQ(list.Model().data(cell, Qt::ToolTipRole).toString(), path);
  EXPECT_EQ(list.Model().data(cell, Qt::AccessibleDescriptionRole).toString(), path);
}

// The list grows by 300 pixels; the name column must take at least 250 of them, within five
// seconds, while the progress column keeps its width.
TEST_F(CellDrawing, AWiderListWidensTheFileNameNotTheProgress) {
  const int name = list.columnWidth(kColFileName);
  const int progress = list.columnWidth(kColProgress);
  list.resize(list.width() + 300, list.height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.columnWidth(kColFileName) >= name + 250; }, 5000))
      << list.columnWidth(kColFileName);
  EXPECT_EQ(list.columnWidth(kColProgress), progress);
}

}  // namespace
}  // namespace lcdpic::window
