// Removing the ticked rows, the selected rows (Delete) and clearing the list
// can be undone (Ctrl+Z or 撤销 in the list's menu), rows, numbers, ticks
// and order restored; the status bar says what went and how to get it back.
// An undo never takes the list past its 256 rows. The remove action and
// the preview follow the list as it is, also after a list was opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "window/file_node.h"
#include "window/image_box.h"
#include "window_fixture.h"

namespace lcdpic::window {
namespace {

struct TRowView {
  QString Name;
  int Number;
  bool Ticked;
  const TFileNode* Node;
  friend bool operator==(const TRowView&, const TRowView&) = default;
};

class Undo : public testing::TWindowTest {
 protected:
  void SetUp() override {
    ChooseLcdSize(QStringLiteral("320 X 240"));
    Add({files.Bmp24("a.bmp", 320, 240), files.Other("b.bin"), files.Bmp24("c.bmp", 320, 240),
         files.Bmp24("d.bmp", 320, 240)});
    ASSERT_EQ(list.RowCount(), 4);
    const int numbers[] = {9, 4, 200, 4};
    for (int row = 0; row < 4; ++row) list.SetCellInt(row, Col(u"ColFileIndex"), numbers[row]);
    list.SetCellBool(2, Col(u"ColChk"), false);
  }

  std::vector<TRowView> Rows() const {
    std::vector<TRowView> rows;
    for (int row = 0; row < list.RowCount(); ++row) {
      rows.push_back({Name(row), Number(row), list.CellBool(row, Col(u"ColChk")), RowNode(list, row)});
    }
    return rows;
  }

  void ShowActive() {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST_F(Undo, RemovedRowsComeBackExactlyWithCtrlZ) {
  ShowActive();
  const std::vector<TRowView> before = Rows();
  EXPECT_FALSE(ui.ActUndo->isEnabled()) << "nothing to undo yet";
  ui.ActFileDel->trigger();
  ASSERT_EQ(list.RowCount(), 1) << "the ticked rows went, without a question";
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_EQ(ui.PanInfo->text(), QStringLiteral("已剔除 3 张图片，按 Ctrl+Z 可撤销"));
  EXPECT_TRUE(ui.ActUndo->isEnabled());

  list.setFocus();
  QTest::keyClick(list.viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(ui.PanInfo->text(), QStringLiteral("已恢复 3 张图片"));
  EXPECT_FALSE(ui.ActUndo->isEnabled());
  EXPECT_FALSE(window.State() & sfListEmpty);
}

TEST_F(Undo, AClearedListComesBackFromTheMenuAndRemovalsUndoInTurn) {
  const std::vector<TRowView> before = Rows();
  ui.ActFileDel->trigger();
  const std::vector<TRowView> afterRemove = Rows();
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  ui.ActFileClear->trigger();
  ASSERT_EQ(list.RowCount(), 0);
  EXPECT_EQ(ui.PanInfo->text(), QStringLiteral("已清空 1 张图片，按 Ctrl+Z 可撤销"));
  EXPECT_TRUE(window.State() & sfListEmpty);

  ASSERT_TRUE(ui.PmFileOper->actions().contains(ui.ActUndo));
  ui.ActUndo->trigger();
  EXPECT_EQ(Rows(), afterRemove);
  EXPECT_TRUE(ui.ActUndo->isEnabled()) << "the removal before the clear is still kept";
  ui.ActUndo->trigger();
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(ui.ActUndo->isEnabled());
}

// Rows removed before the resolution changed come back as they were, ticks
// included, but marked for the panel chosen now.
TEST_F(Undo, RowsBackAfterAResolutionChangeAreMarkedForTheNewPanel) {
  const std::vector<TRowView> before = Rows();
  ui.ActFileDel->trigger();
  ChooseLcdSize(QStringLiteral("480 X 272"));
  ui.ActUndo->trigger();
  EXPECT_EQ(Rows(), before);
  const int pixel = Col(u"ColPixelSize");
  for (int row : {0, 2, 3}) EXPECT_FALSE(list.Model().CellWarning(row, pixel).isEmpty()) << row;
  EXPECT_TRUE(list.Model().CellWarning(1, pixel).isEmpty()) << "no picture, no size";
}

// The Delete key takes the selected rows, ticked or not, and only while the
// list has the focus: in a cell's editor or another control it is theirs.
TEST_F(Undo, DeleteRemovesTheSelectedRowsUndoably) {
  ShowActive();
  const std::vector<TRowView> before = Rows();
  list.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &list; }, 5000));
  list.SetFocusedRow(1);
  list.selectionModel()->select(list.model()->index(1, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

  list.edit(list.model()->index(1, Col(u"ColFileIndex")));
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, &list) << "the number editor is open";
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(list.RowCount(), 4) << "Delete in the number editor edits the number";
  QTest::keyClick(editor, Qt::Key_Escape);

  ui.CbbComPort->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ui.CbbComPort; }, 5000));
  QTest::keyClick(ui.CbbComPort, Qt::Key_Delete);
  EXPECT_EQ(list.RowCount(), 4) << "Delete outside the list";

  list.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &list; }, 5000));
  ASSERT_EQ(list.selectionModel()->selectedRows().size(), 2);
  QTest::keyClick(list.viewport(), Qt::Key_Delete);
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), before[0].Name);
  EXPECT_EQ(Name(1), before[3].Name);
  EXPECT_EQ(ui.PanInfo->text(), QStringLiteral("已剔除 2 张图片，按 Ctrl+Z 可撤销"));
  EXPECT_TRUE(dialogs.Messages.empty());

  QTest::keyClick(list.viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rows(), before);
  ASSERT_TRUE(ui.PmFileOper->actions().contains(ui.ActRowDel));
  EXPECT_EQ(ui.ActRowDel->text(), QStringLiteral("删除所选行"));
}

// The list holds 256 rows at most: an undo that would put back more is
// refused, saying so, and the list and what can be undone stay as they were.
TEST_F(Undo, AnUndoThatWouldPassTheListsLimitIsRefused) {
  ui.ActSelAll->trigger();
  ui.ActFileDel->trigger();
  ASSERT_EQ(list.RowCount(), 0);
  QStringList more;
  for (int i = 0; i < 253; ++i) more << files.Other("more" + std::to_string(i) + ".txt");
  Add(more);
  ASSERT_EQ(list.RowCount(), 253);

  ui.ActUndo->trigger();
  EXPECT_EQ(list.RowCount(), 253);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text,
            QStringLiteral("撤销会恢复 4 张图片，列表将超过 256 张的极限（现有 253 张），不能撤销。"));
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("出错提示"));
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(ui.ActUndo->isEnabled()) << "the removal is still kept";

  list.selectionModel()->select(list.model()->index(0, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ui.ActRowDel->trigger();
  ASSERT_EQ(list.RowCount(), 252);
  ui.ActUndo->trigger();
  EXPECT_EQ(list.RowCount(), 253) << "the last removal fits";
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(Undo, OpeningAListForgetsWhatCouldBeUndone) {
  ui.ActFileDel->trigger();
  ASSERT_TRUE(ui.ActUndo->isEnabled());
  const QString saved = files.Folder() + QStringLiteral("/kept.pls");
  dialogs.FileAnswers.push_back({saved});
  ui.ActSaveList->trigger();
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  dialogs.FileAnswers.push_back({saved});
  ui.ActOpenList->trigger();
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_FALSE(ui.ActUndo->isEnabled());
}

// After opening a list no row is focused, yet its rows come ticked: the
// remove action follows the ticks, and the preview shows nothing.
TEST_F(Undo, TheRemoveActionAndThePreviewFollowTheList) {
  list.SetFocusedRow(0);
  ASSERT_FALSE(ui.ImgPreview->Picture().isNull());
  list.SetFocusedRow(1);
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "a row that is no picture shows none";
  list.SetFocusedRow(3);
  ASSERT_FALSE(ui.ImgPreview->Picture().isNull());

  ui.ActUnSelAll->trigger();
  EXPECT_FALSE(ui.ActFileDel->isEnabled()) << "nothing ticked, nothing to remove";
  ui.ActSelAll->trigger();
  EXPECT_TRUE(ui.ActFileDel->isEnabled());

  const QString saved = files.Folder() + QStringLiteral("/four.pls");
  dialogs.FileAnswers.push_back({saved});
  ui.ActSaveList->trigger();
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  dialogs.FileAnswers.push_back({saved});
  ui.ActOpenList->trigger();
  ASSERT_EQ(list.RowCount(), 4);
  EXPECT_EQ(list.FocusedRow(), -1);
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "a freshly opened list shows no picture";
  EXPECT_TRUE(ui.ActFileDel->isEnabled()) << "the opened rows are ticked";

  ui.ActFileDel->trigger();
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull());

  ui.ActUndo->trigger();
  list.SetFocusedRow(0);
  ASSERT_FALSE(ui.ImgPreview->Picture().isNull());
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  ui.ActFileClear->trigger();
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "an emptied list shows no picture";
}

}  // namespace
}  // namespace lcdpic::window
