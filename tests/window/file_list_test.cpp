// The picture list widget with real Qt widgets: columns by name, typed cells,
// the check box and spin edit as the operator uses them, the progress bar as
// drawn, focus notices and row moves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "window/file_list_cells.h"
#include "window/file_list_widget.h"

namespace lcdpic::window {
namespace {

TEST(FileListLayout, HasTheSevenColumnsInOrder) {
  struct TExpected {
    int Column;
    const char* Caption;
    TCellKind Kind;
    bool Editable;
  };
  const TExpected expected[] = {
      {kColCheck, "选择", TCellKind::Check, true},
      {kColNumber, "序号", TCellKind::Spin, true},
      {kColFileName, "文件名", TCellKind::Path, false},
      {kColFileType, "文件类型", TCellKind::Text, false},
      {kColFileSize, "文件大小", TCellKind::Text, false},
      {kColPixelSize, "像素大小", TCellKind::Text, false},
      {kColProgress, "发送速度", TCellKind::Progress, false},
  };
  TFileListWidget list;
  ASSERT_EQ(list.Model().columnCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].Caption);
    EXPECT_EQ(expected[i].Column, i) << "the column constants follow the order";
    const TFileListColumn& column = list.Model().Column(i);
    EXPECT_EQ(list.Model().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8(expected[i].Caption));
    EXPECT_EQ(list.Model().headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
    EXPECT_EQ(column.Kind, expected[i].Kind);
    EXPECT_EQ(column.Editable, expected[i].Editable);
  }
  EXPECT_EQ(list.objectName(), QStringLiteral("LstFiles"));
  EXPECT_TRUE(list.showGrid());
  EXPECT_TRUE(list.verticalHeader()->isVisibleTo(&list));  // the row indicator
  EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(list.columnWidth(0), 30);
  // The file name, not the progress, takes the width the list gains.
  EXPECT_FALSE(list.horizontalHeader()->stretchLastSection());
  EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
  EXPECT_FALSE(list.isSortingEnabled());
}

TEST(FileListCells, KeepValuesAndTexts) {
  TFileListWidget list;
  const int row = list.AppendRow();
  EXPECT_FALSE(list.Ticked(row));
  EXPECT_EQ(list.Number(row), 0);
  EXPECT_TRUE(list.CellText(row, kColNumber).isEmpty()) << "a row not numbered yet shows no number";

  list.SetTicked(row, true);
  list.SetNumber(row, 300);  // a list file may carry numbers beyond 255
  list.SetCellText(row, kColFileName, QStringLiteral("/pics/图一.bmp"));
  EXPECT_TRUE(list.Ticked(row));
  EXPECT_EQ(list.Number(row), 300);
  EXPECT_EQ(list.CellText(row, kColNumber), QStringLiteral("300"));
  EXPECT_EQ(list.CellText(row, kColFileName), QStringLiteral("/pics/图一.bmp"));

  EXPECT_THROW(list.SetCellText(row, kColNumber, QStringLiteral("12")), std::invalid_argument)
      << "a number is no text";
  EXPECT_THROW(list.CellText(row + 1, kColFileName), std::out_of_range);
  EXPECT_THROW(list.CellText(row, 7), std::out_of_range);
}

// What an editor or a script hands the list through the item model: a value
// of the cell's own type is taken, anything else is refused and the row
// keeps its value (text that is no number once read as number 0).
TEST(FileListCells, TakeOnlyValuesOfTheirOwnType) {
  TFileListWidget list;
  const int row = list.AppendRow();
  list.SetNumber(row, 7);
  list.SetTicked(row, true);
  TFileListModel& model = list.Model();
  struct TCase {
    const char* Case;
    int Column;
    QVariant Value;
    bool Taken;
  };
  const TCase cases[] = {
      {"number", kColNumber, QVariant(9), true},
      {"text that is no number", kColNumber, QVariant(QStringLiteral("abc")), false},
      {"number as text", kColNumber, QVariant(QStringLiteral("12")), false},
      {"tick", kColCheck, QVariant(false), true},
      {"tick as text", kColCheck, QVariant(QStringLiteral("True")), false},
      {"file name", kColFileName, QVariant(QStringLiteral("/x.bmp")), false},
      {"progress", kColProgress, QVariant(50), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Case);
    const int number = list.Number(row);
    const bool ticked = list.Ticked(row);
    EXPECT_EQ(model.setData(model.index(row, c.Column), c.Value, Qt::EditRole), c.Taken);
    if (c.Taken) continue;
    EXPECT_EQ(list.Number(row), number);
    EXPECT_EQ(list.Ticked(row), ticked);
    EXPECT_EQ(list.Percent(row), 0);
    EXPECT_TRUE(list.CellText(row, kColFileName).isEmpty());
  }
  EXPECT_EQ(list.Number(row), 9);
  EXPECT_FALSE(list.Ticked(row));
}

// A shown list with `rows` rows, each checked and numbered by its place.
class ShownList : public ::testing::Test {
 protected:
  void Fill(int rows) {
    list.resize(600, 300);
    for (int i = 0; i < rows; ++i) {
      const int row = list.AppendRow();
      list.SetTicked(row, true);
      list.SetNumber(row, i + 1);
      list.SetCellText(row, kColFileName, QStringLiteral("/p/%1.bmp").arg(i + 1));
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  QPoint CellCentre(int row, int column) {
    return list.visualRect(list.Model().index(row, column)).center();
  }

  TFileListWidget list;
};

TEST_F(ShownList, CheckBoxClickTakesEffectAtOnce) {
  Fill(2);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(1, kColCheck));
  EXPECT_FALSE(list.Ticked(1));
  EXPECT_TRUE(list.Ticked(0)) << "only the clicked row changes";
  EXPECT_EQ(list.viewport()->findChild<QWidget*>(), nullptr) << "no editor is opened first";

  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(1, kColCheck));
  EXPECT_TRUE(list.Ticked(1));

  list.SetFocusedRow(0);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_FALSE(list.Ticked(0)) << "the space bar ticks the focused row's box";
}

// A number typed with letters or out of range is refused visibly: the
// editor stays open with the text as typed and says the range.
TEST_F(ShownList, NumberCellEditsWithinOneTo255AndRefusesOtherTextVisibly) {
  Fill(2);
  list.setCurrentIndex(list.Model().index(0, kColNumber));
  list.edit(list.currentIndex());
  auto* spin = list.viewport()->findChild<QSpinBox*>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 255);
  EXPECT_EQ(spin->value(), 1);

  for (const char* typed : {"300", "0", "3a", "x"}) {
    SCOPED_TRACE(typed);
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    QTest::keyClick(spin, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(list.viewport()->findChild<QSpinBox*>(), spin);
    EXPECT_TRUE(spin->isVisible()) << "the editor stays open";
    EXPECT_EQ(spin->text(), QString::fromLatin1(typed)) << "and keeps the text";
    EXPECT_TRUE(spin->toolTip().contains(QStringLiteral("1 到 255"))) << spin->toolTip().toStdString();
    EXPECT_EQ(list.Number(0), 1) << "the cell keeps its number";
  }

  // A click on another row does not drop the text either.
  const int other = 1;
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(other, kColFileName));
  QApplication::processEvents();
  ASSERT_EQ(list.viewport()->findChild<QSpinBox*>(), spin);
  EXPECT_TRUE(spin->isVisible()) << "the editor stays open";
  EXPECT_EQ(spin->text(), QStringLiteral("x"));
  EXPECT_EQ(list.Number(0), 1);

  list.setCurrentIndex(list.Model().index(0, kColNumber));
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "30");
  QTest::keyClick(spin, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.CellText(0, kColNumber) == QStringLiteral("30"); }, 5000))
      << list.CellText(0, kColNumber).toStdString();

  list.edit(list.currentIndex());
  spin = list.viewport()->findChild<QSpinBox*>();
  ASSERT_NE(spin, nullptr);
  spin->selectAll();
  QTest::keyClicks(spin, "0");
  QTest::keyClick(spin, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.viewport()->findChild<QSpinBox*>() == nullptr; }, 5000));
  EXPECT_EQ(list.Number(0), 30) << "Esc leaves the number as it was";
}

TEST_F(ShownList, TextCellsAreNotEditable) {
  Fill(1);
  const QModelIndex name = list.Model().index(0, kColFileName);
  list.setCurrentIndex(name);
  list.edit(name);
  EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(0, kColFileName));
  EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
}

bool IsProgressBlue(QRgb pixel) {
  const QColor c(pixel);
  return c.blue() > 180 && c.red() < 90 && c.green() < 120;
}

TEST_F(ShownList, ProgressCellIsABlueBar) {
  Fill(2);
  list.SetPercent(0, 100);
  list.SetPercent(1, 0);
  const QImage shot = list.viewport()->grab().toImage();
  const qreal scale = shot.devicePixelRatio();
  auto pixelNearLeft = [&](int row) {
    const QRect cell = list.visualRect(list.Model().index(row, kColProgress));
    return shot.pixel(QPoint(cell.left() + 6, cell.center().y()) * scale);
  };
  EXPECT_TRUE(IsProgressBlue(pixelNearLeft(0))) << std::hex << pixelNearLeft(0);
  EXPECT_FALSE(IsProgressBlue(pixelNearLeft(1))) << std::hex << pixelNearLeft(1);
}

TEST(ProgressCellText, ShowsTheSpeedOnlyWhereItFitsBesideThePercentage) {
  const QFontMetrics metrics(QApplication::font());
  const QString note = QStringLiteral("3823.0 kB/s");
  const int both = metrics.horizontalAdvance(QStringLiteral("100%  3823.0 kB/s"));
  struct TCase {
    int Width;
    QString Note, Shown;
  } cases[] = {
      {both, note, QStringLiteral("100%  3823.0 kB/s")},
      {both - 1, note, QStringLiteral("100%")},
      {both, QString(), QStringLiteral("100%")},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ProgressCellText(100, c.Note, metrics, c.Width), c.Shown) << c.Width;
  }
}

TEST_F(ShownList, ReportsFocusChangesAndKeepsFocusThroughMoves) {
  Fill(3);
  list.SetFocusedRow(-1);
  QSignalSpy spy(&list, &TFileListWidget::FocusedNodeChanged);
  list.SetFocusedRow(2);
  list.SetFocusedRow(0);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0), (QList<QVariant>{-1, 2}));
  EXPECT_EQ(spy.at(1), (QList<QVariant>{2, 0}));

  list.MoveRow(0, 2);
  EXPECT_EQ(list.FocusedRow(), 2) << "the focus goes with the moved row";
  EXPECT_EQ(list.Number(2), 1);
  EXPECT_EQ(list.Number(0), 2);
  list.MoveRow(2, 1);
  EXPECT_EQ(list.FocusedRow(), 1);
  EXPECT_EQ(list.Number(1), 1);

  list.DeleteRow(1);
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.Number(0), 2);
  EXPECT_EQ(list.Number(1), 3);

  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.FocusedRow(), -1);
}

TEST_F(ShownList, RightClickOpensThePopupMenu) {
  QMenu menu;
  menu.addAction(QStringLiteral("x"));
  list.SetPopupMenu(&menu);
  Fill(1);
  const QPoint at = CellCentre(0, kColFileName);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &click);
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
  menu.close();
}

}  // namespace
}  // namespace lcdpic::window
