// The window by keyboard: Tab and Shift+Tab leave the list (the arrows move
// inside it), Enter presses the focused button as Space does, and the
// shortcuts work and show in the buttons' tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "window/action_button.h"
#include "window_fixture.h"

namespace lcdpic::window {
namespace {

// Each test starts from a shown, active window whose list already holds three 320 x 240 pictures.
// The arrows then have rows to move between, and the delete button has ticked rows to remove.
class Keyboard : public testing::TWindowTest {
 protected:
  void SetUp() override {
    // The resolution is chosen before adding because adding stays disabled until one is set.
    // Pictures of another resolution would also be refused.
    ChooseLcdSize(QStringLiteral("320 X 240"));
    Add({files.Bmp24("a.bmp", 320, 240), files.Bmp24("b.bmp", 320, 240), files.Bmp24("c.bmp", 320, 240)});
    window.show();
    QApplication::setActiveWindow(&window);
    // Key clicks go to the focus widget, and focus only settles in an active window. Failing here
    // keeps a slow window manager from showing up later as a wrong focus check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
};

TEST_F(Keyboard, TabAndShiftTabLeaveTheListAndArrowsMoveInside) {
  list.setFocus();
  // Row 0 is focused first so that one Down press has a known result: row 1.
  list.SetFocusedRow(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &list; }, 5000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(list.FocusedRow(), 1);
  EXPECT_EQ(QApplication::focusWidget(), &list);

  // Tab is sent to whatever holds focus, which the lines above proved is the list.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), &list) << "Tab left the list";
  // Leaving the list by Tab keeps its focused row, so coming back resumes at row 1.
  EXPECT_EQ(list.FocusedRow(), 1);

  list.setFocus();
  // Focus is moved back and awaited again, since setFocus may take effect only after events are
  // processed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &list; }, 5000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), &list) << "Shift+Tab left the list";
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonAsSpaceDoes) {
  // Each key must remove all three ticked rows. Undo restores them, so every key starts from the
  // same three rows.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    // Selecting all ticks every row, which enables the delete button. With nothing ticked the
    // button is disabled and the key could not press it.
    ui.ActSelAll->trigger();
    ASSERT_TRUE(ui.BtnFileDel->isEnabled());
    ui.BtnFileDel->setFocus();  // 剔除选中图片
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ui.BtnFileDel; }, 5000));
    QTest::keyClick(ui.BtnFileDel, key);
    EXPECT_EQ(list.RowCount(), 0);
    ui.ActUndo->trigger();
    // This is an ASSERT because, if undo did not bring the three rows back, the next key's checks
    // would start from an empty list.
    ASSERT_EQ(list.RowCount(), 3);
  }
}

TEST_F(Keyboard, ShortcutsWorkAndShowInTheTooltips) {
  struct TCase {
    const char* Button;
    QKeySequence Keys;
  } cases[] = {{"BtnFileAdd", QKeySequence(Qt::Key_Insert)},
               {"BtnOpenList", QKeySequence(Qt::CTRL | Qt::Key_O)},
               {"BtnSaveList", QKeySequence(Qt::CTRL | Qt::Key_S)},
               {"BtnSend", QKeySequence(Qt::Key_F5)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    const auto* button = window.findChild<TActionButton*>(QString::fromLatin1(c.Button));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Action()->shortcut(), c.Keys);
    // NativeText renders the sequence as the platform writes it. The tooltip must hold that text
    // after the button's caption.
    EXPECT_TRUE(button->toolTip().contains(c.Keys.toString(QKeySequence::NativeText))) << button->toolTip().toStdString();
    EXPECT_TRUE(button->toolTip().startsWith(button->text()));
  }
  EXPECT_EQ(ui.ActSendStop->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(ui.ActUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_TRUE(ui.ActUndo->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText)));
  // BtnFileClear's action has no shortcut, so its button shows no tooltip at all rather than the
  // bare caption.
  EXPECT_TRUE(ui.BtnFileClear->toolTip().isEmpty()) << "an action without a shortcut has no tooltip";

  // Pressed anywhere in the window, with the focus in the list.
  list.setFocus();
  // The scripted file dialog takes queued answers in order, and an empty answer acts as a cancel.
  // The fixture's Add already made one request, so Insert brings the count to 2.
  dialogs.FileAnswers.push_back({});
  QTest::keyClick(&list, Qt::Key_Insert);
  ASSERT_EQ(dialogs.FileRequests.size(), 2u) << "Insert opened the add dialog";
  EXPECT_TRUE(dialogs.FileRequests.back().MultiSelect);
  dialogs.FileAnswers.push_back({});
  QTest::keyClick(&list, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(dialogs.FileRequests.size(), 3u) << "Ctrl+S opened the save dialog";
  EXPECT_EQ(dialogs.FileRequests.back().Kind, TFileDialogKind::Save);
  // Answering No to the confirmation keeps the list. Ctrl+O then ends after the question, with no
  // file dialog.
  dialogs.Answers.push_back(TMsgAnswer::No);  // keep the list
  QTest::keyClick(&list, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.Messages.back().Title, QStringLiteral("操作确认")) << "Ctrl+O asked before replacing the list";
}

}  // namespace
}  // namespace lcdpic::window
