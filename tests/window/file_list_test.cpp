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

// One lookup case: a label for listings, the name asked for, and the column it must find, or -1
// when none matches.
struct TColumnLookup {
  const char* Case;
  QString Name;
  int Expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TColumnLookup& c, std::ostream* os) { *os << c.Case; }

class ColumnLookup : public ::testing::TestWithParam<TColumnLookup> {};

TEST_P(ColumnLookup, FindsColumnByNameIgnoringAsciiCase) {
  TFileListWidget list;
  // Only whole names match. A trailing space, a prefix or an empty name must give -1.
  EXPECT_EQ(list.FindColumn(GetParam().Name), GetParam().Expected);
}

// The spellings differ from the stored ones in case only, so every hit depends on FindColumn
// folding ASCII case.
INSTANTIATE_TEST_SUITE_P(
    Names, ColumnLookup,
    ::testing::Values(
        TColumnLookup{"ChkAsLookedUp", QStringLiteral("ColChk"), 0},
        TColumnLookup{"ChkUpper", QStringLiteral("COLCHK"), 0},
        TColumnLookup{"IndexLower", QStringLiteral("colfileindex"), 1},
        TColumnLookup{"FileNameAsLookedUp", QStringLiteral("ColFileName"), 2},
        TColumnLookup{"FileTypeAsLookedUp", QStringLiteral("ColFileType"), 3},
        TColumnLookup{"FileSizeExact", QStringLiteral("ColFileSize"), 4},
        TColumnLookup{"PixelSizeMixed", QStringLiteral("cOLpIXELsIZE"), 5},
        TColumnLookup{"ProgressExact", QStringLiteral("ColSendProcess"), 6},
        TColumnLookup{"Unknown", QStringLiteral("ColPreview"), -1},
        TColumnLookup{"TrailingSpace", QStringLiteral("ColChk "), -1},
        TColumnLookup{"Prefix", QStringLiteral("ColFile"), -1},
        TColumnLookup{"Empty", QString(), -1}),
    [](const auto& info) { return std::string(info.param.Case); });

TEST(ColumnName, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameColumnName(u"ColChk", u"cOLcHK"));
  EXPECT_FALSE(SameColumnName(u"ColÄ", u"Colä"));       // no folding beyond ASCII
  // These pairs sit just outside 'A'–'Z' and 'a'–'z' and differ by the same 0x20 that separates a
  // case pair ('@' 0x40 against '`' 0x60). A fold that merely flipped that bit would wrongly match
  // them.
  EXPECT_FALSE(SameColumnName(u"Col@", u"Col`"));       // neighbours of the letter ranges
  EXPECT_FALSE(SameColumnName(u"Col[", u"Col{"));
}

TEST(FileListLayout, HasTheSevenColumnsInOrder) {
  struct TExpected {
    const char* Name;
    const char* Caption;
    TCellKind Kind;
    bool Editable;
  };
  // These are the names as the model stores them, for example "colChk". Other tests look the same
  // column up as "ColChk", which works only through case folding.
  const TExpected expected[] = {
      {"colChk", "选择", TCellKind::Check, true},
      {"ColFileIndex", "序号", TCellKind::Spin, true},
      {"colFileName", "文件名", TCellKind::Path, false},
      {"colFileType", "文件类型", TCellKind::Text, false},
      {"ColFileSize", "文件大小", TCellKind::Text, false},
      {"ColPixelSize", "像素大小", TCellKind::Text, false},
      {"ColSendProcess", "发送速度", TCellKind::Progress, false},
  };
  TFileListWidget list;
  ASSERT_EQ(list.Model().columnCount(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].Name);
    const TFileListColumn& column = list.Model().Column(i);
    EXPECT_EQ(column.Name, QString::fromUtf8(expected[i].Name));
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
  // The check column keeps a fixed 30-pixel width, while column 2 alone stretches.
  EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(list.columnWidth(0), 30);
  // The file name, not the progress, takes the width the list gains.
  EXPECT_FALSE(list.horizontalHeader()->stretchLastSection());
  EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
  EXPECT_FALSE(list.isSortingEnabled());
}

TEST(FileListCells, StoreTextAndReadTyped) {
  TFileListWidget list;
  const int row = list.AppendRow();
  const int chk = list.FindColumn(u"ColChk");
  const int index = list.FindColumn(u"ColFileIndex");
  const int name = list.FindColumn(u"ColFileName");

  // A cell never written reads false as a bool and 0 as an int.
  EXPECT_FALSE(list.CellBool(row, chk)) << "a new cell is empty and reads false";
  EXPECT_EQ(list.CellInt(row, index), 0);

  list.SetCellBool(row, chk, true);
  list.SetCellInt(row, index, 300);  // a list file may carry numbers beyond 255
  list.SetCellText(row, name, QStringLiteral("/pics/图一.bmp"));
  EXPECT_TRUE(list.CellBool(row, chk));
  EXPECT_EQ(list.CellText(row, index), QStringLiteral("300"));
  EXPECT_EQ(list.CellInt(row, index), 300);
  EXPECT_EQ(list.CellText(row, name), QStringLiteral("/pics/图一.bmp"));

  // Text that does not parse as a number reads back as 0 rather than raising an error.
  list.SetCellText(row, index, QStringLiteral("abc"));
  EXPECT_EQ(list.CellInt(row, index), 0);
  // A row or column out of range throws. Column 7 is one past the last of the seven columns.
  EXPECT_THROW(list.CellText(row + 1, name), std::out_of_range);
  EXPECT_THROW(list.CellText(row, 7), std::out_of_range);
}

// A shown list with `rows` rows, each checked and numbered by its place.
class ShownList : public ::testing::Test {
 protected:
  // The list is sized and shown before any click, because cell rectangles and click positions only
  // mean something once it is laid out and exposed. Row i gets the number i + 1, so row 0 holds 1.
  void Fill(int rows) {
    list.resize(600, 300);
    for (int i = 0; i < rows; ++i) {
      const int row = list.AppendRow();
      list.SetCellBool(row, Chk(), true);
      list.SetCellInt(row, Index(), i + 1);
      list.SetCellText(row, Name(), QStringLiteral("/p/%1.bmp").arg(i + 1));
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  // The centre is in viewport coordinates, which is what the mouse clicks sent to the viewport
  // expect.
  QPoint CellCentre(int row, int column) {
    return list.visualRect(list.Model().index(row, column)).center();
  }
  // Columns are found by name on each call rather than by fixed index, so the fixture follows
  // whatever order the model holds.
  int Chk() const { return list.FindColumn(u"ColChk"); }
  int Index() const { return list.FindColumn(u"ColFileIndex"); }
  int Name() const { return list.FindColumn(u"ColFileName"); }
  int Progress() const { return list.FindColumn(u"ColSendProcess"); }

  TFileListWidget list;
};

TEST_F(ShownList, CheckBoxClickTakesEffectAtOnce) {
  Fill(2);
  // A single click must toggle the box with no editor step in between. Here it unticks row 1,
  // which Fill had ticked.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(1, Chk()));
  EXPECT_FALSE(list.CellBool(1, Chk()));
  EXPECT_TRUE(list.CellBool(0, Chk())) << "only the clicked row changes";
  // The viewport having no child widget shows that no editor was created for the check cell.
  EXPECT_EQ(list.viewport()->findChild<QWidget*>(), nullptr) << "no editor is opened first";

  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(1, Chk()));
  EXPECT_TRUE(list.CellBool(1, Chk()));

  // The space bar acts on the focused row, so focus is placed on row 0 first.
  list.SetFocusedRow(0);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_FALSE(list.CellBool(0, Chk())) << "the space bar ticks the focused row's box";
}

// A number typed with letters or out of range is refused visibly: the
// editor stays open with the text as typed and says the range.
TEST_F(ShownList, NumberCellEditsWithinOneTo255AndRefusesOtherTextVisibly) {
  Fill(2);
  // The edit opens on row 0, whose number Fill set to 1, so the spin box must start at 1.
  list.setCurrentIndex(list.Model().index(0, Index()));
  list.edit(list.currentIndex());
  auto* spin = list.viewport()->findChild<QSpinBox*>();
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->minimum(), 1);
  EXPECT_EQ(spin->maximum(), 255);
  EXPECT_EQ(spin->value(), 1);

  // "300" and "0" lie outside 1..255, and "3a" and "x" are not numbers. Each is typed over the
  // selection and committed with Return.
  for (const char* typed : {"300", "0", "3a", "x"}) {
    SCOPED_TRACE(typed);
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    QTest::keyClick(spin, Qt::Key_Return);
    // processEvents lets any commit or close triggered by Return take place before the checks run.
    QApplication::processEvents();
    // The same pointer shows that the editor was neither closed nor replaced by a new one.
    ASSERT_EQ(list.viewport()->findChild<QSpinBox*>(), spin);
    EXPECT_TRUE(spin->isVisible()) << "the editor stays open";
    EXPECT_EQ(spin->text(), QString::fromLatin1(typed)) << "and keeps the text";
    EXPECT_TRUE(spin->toolTip().contains(QStringLiteral("1 到 255"))) << spin->toolTip().toStdString();
    EXPECT_EQ(list.CellInt(0, Index()), 1) << "the cell keeps its number";
  }

  // A click on another row does not drop the text either.
  const int other = 1;
  // A click on another row would normally commit and close the editor. With refused text, the
  // editor must stay open and keep "x".
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(other, Name()));
  QApplication::processEvents();
  ASSERT_EQ(list.viewport()->findChild<QSpinBox*>(), spin);
  EXPECT_TRUE(spin->isVisible()) << "the editor stays open";
  EXPECT_EQ(spin->text(), QStringLiteral("x"));
  EXPECT_EQ(list.CellInt(0, Index()), 1);

  // The current index and focus go back to the editor's cell before a valid number is typed.
  list.setCurrentIndex(list.Model().index(0, Index()));
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "30");
  QTest::keyClick(spin, Qt::Key_Return);
  // The commit of "30" reaches the cell through the event loop, so the test waits for it rather
  // than checking at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.CellText(0, Index()) == QStringLiteral("30"); }, 5000))
      << list.CellText(0, Index()).toStdString();

  // The commit closed the editor, so a new edit is started and the spin box is looked up again.
  list.edit(list.currentIndex());
  spin = list.viewport()->findChild<QSpinBox*>();
  ASSERT_NE(spin, nullptr);
  spin->selectAll();
  QTest::keyClicks(spin, "0");
  // Esc must discard the typed "0" and close the editor, leaving the cell at 30.
  QTest::keyClick(spin, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.viewport()->findChild<QSpinBox*>() == nullptr; }, 5000));
  EXPECT_EQ(list.CellInt(0, Index()), 30) << "Esc leaves the number as it was";
}

TEST_F(ShownList, TextCellsAreNotEditable) {
  Fill(1);
  const QModelIndex name = list.Model().index(0, Name());
  list.setCurrentIndex(name);
  list.edit(name);
  EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(0, Name()));
  EXPECT_EQ(list.viewport()->findChild<QLineEdit*>(), nullptr);
}

// The thresholds are loose, so shading and antialiasing by the style still count as blue, while
// grey or white backgrounds do not.
bool IsProgressBlue(QRgb pixel) {
  const QColor c(pixel);
  return c.blue() > 180 && c.red() < 90 && c.green() < 120;
}

TEST_F(ShownList, ProgressCellIsABlueBar) {
  Fill(2);
  // Row 0 is full and row 1 empty, so the pixel 6 px in from the left edge should be blue for row
  // 0 only.
  list.SetCellInt(0, Progress(), 100);
  list.SetCellInt(1, Progress(), 0);
  const QImage shot = list.viewport()->grab().toImage();
  // The grab is taken at the device pixel ratio, so logical points are scaled. At a ratio of 2,
  // point (106, 40) reads pixel (212, 80).
  const qreal scale = shot.devicePixelRatio();
  auto pixelNearLeft = [&](int row) {
    const QRect cell = list.visualRect(list.Model().index(row, Progress()));
    return shot.pixel(QPoint(cell.left() + 6, cell.center().y()) * scale);
  };
  EXPECT_TRUE(IsProgressBlue(pixelNearLeft(0))) << std::hex << pixelNearLeft(0);
  EXPECT_FALSE(IsProgressBlue(pixelNearLeft(1))) << std::hex << pixelNearLeft(1);
}

TEST(ProgressCellText, ShowsTheSpeedOnlyWhereItFitsBesideThePercentage) {
  const QFontMetrics metrics(QApplication::font());
  const QString note = QStringLiteral("3823.0 kB/s");
  // The width is measured from the combined text. Width both fits exactly, and both - 1 is one
  // pixel short, so the speed is dropped.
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
  // Focus is cleared first so that the first notice starts from -1.
  list.SetFocusedRow(-1);
  QSignalSpy spy(&list, &TFileListWidget::FocusedNodeChanged);
  list.SetFocusedRow(2);
  list.SetFocusedRow(0);
  ASSERT_EQ(spy.count(), 2);
  // Each notice carries the previous row and then the new one.
  EXPECT_EQ(spy.at(0), (QList<QVariant>{-1, 2}));
  EXPECT_EQ(spy.at(1), (QList<QVariant>{2, 0}));

  // Moving row 0 to 2 takes the row numbered 1 to the end and shifts the others up, giving 2, 3,
  // 1. The focus follows the moved row to row 2.
  list.MoveRow(0, 2);
  EXPECT_EQ(list.FocusedRow(), 2) << "the focus goes with the moved row";
  EXPECT_EQ(list.CellInt(2, Index()), 1);
  EXPECT_EQ(list.CellInt(0, Index()), 2);
  // Moving it back to row 1 gives the order 2, 1, 3, with the focus still on the moved row.
  list.MoveRow(2, 1);
  EXPECT_EQ(list.FocusedRow(), 1);
  EXPECT_EQ(list.CellInt(1, Index()), 1);

  // Deleting row 1 removes the row numbered 1, leaving 2 and 3.
  list.DeleteRow(1);
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.CellInt(0, Index()), 2);
  EXPECT_EQ(list.CellInt(1, Index()), 3);

  // Clear also resets the focus to -1, since no row remains.
  list.Clear();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(list.FocusedRow(), -1);
}

TEST_F(ShownList, RightClickOpensThePopupMenu) {
  QMenu menu;
  menu.addAction(QStringLiteral("x"));
  // The menu is attached before Fill shows the list.
  list.SetPopupMenu(&menu);
  Fill(1);
  const QPoint at = CellCentre(0, Name());
  // A context-menu event is built and sent straight to the viewport at the cell centre, with its
  // global position mapped from that point, so no real right-click is needed.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &click);
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
  // The menu is closed so that no popup stays open after the check.
  menu.close();
}

}  // namespace
}  // namespace lcdpic::window
