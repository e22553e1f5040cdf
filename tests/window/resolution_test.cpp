// The panel resolution changes only by a deliberate choice, and a change
// forgives a slip: going back to the size the rows were checked against
// ticks them again, Ctrl+Z goes back to it, and the status bar names the
// size on screen.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>

#include "window_fixture.h"

namespace lcdpic::window {
namespace {

// Fixture with the focus, wheel and tick helpers the tests below share; the key and wheel checks
// need the window shown and active first, or focus and key clicks would not reach the box.
class Resolution : public testing::TWindowTest {
 protected:
  // Shows the window, makes it the active one and waits for that; an ASSERT failure here ends only
  // this helper, so the test records a fatal failure and goes on.
  void ShowActive() {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Focus changes arrive through the event loop, so it polls for up to 5 s until QApplication
  // reports the widget as focused.
  void FocusOn(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, 5000));
  }

  // Sends one notch downward (angle delta -120, one standard wheel step) straight to the widget's
  // centre, without moving focus, so the test can try the box both unfocused and focused.
  void WheelNotchOver(QWidget* widget) {
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(inside, widget->mapToGlobal(inside), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
  }

  // Reads each row's ColChk cell; Ticks gathers them so a whole list's ticks compare in one
  // expectation.
  bool Ticked(int row) const { return list.CellBool(row, Col(u"ColChk")); }
  std::vector<bool> Ticks() const {
    std::vector<bool> ticks;
    for (int row = 0; row < list.RowCount(); ++row) ticks.push_back(Ticked(row));
    return ticks;
  }
  QString Status() const { return ui.PanInfo->text(); }
};

TEST_F(Resolution, TheBoxChangesOnlyByAChoiceInItsList) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Bmp24("a.bmp", 320, 240)});
  ShowActive();
  QComboBox* box = ui.CbbLcdSize;

  // A notch over the box while the list has focus must not change it, and neither must one over
  // the focused box.
  FocusOn(&list);
  WheelNotchOver(box);
  EXPECT_EQ(box->currentText(), QStringLiteral("320 X 240")) << "a wheel notch over the box without focus";
  FocusOn(box);
  WheelNotchOver(box);
  EXPECT_EQ(box->currentText(), QStringLiteral("320 X 240")) << "a wheel notch over the focused box";

  // Key_8 would pick the first entry starting with 8 in a plain combo box; each key must instead
  // open the drop-down list.
  for (const int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_PageDown), int(Qt::Key_End), int(Qt::Key_8)}) {
    SCOPED_TRACE(key);
    QTest::keyClick(box, Qt::Key(key));
    EXPECT_EQ(box->currentText(), QStringLiteral("320 X 240"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 5000)) << "the list drops down instead";
    QTest::keyClick(box->view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 5000));
    EXPECT_EQ(box->currentText(), QStringLiteral("320 X 240")) << "Esc leaves the box as it was";
  }
  // The single 320 X 240 row is still ticked, so no size change happened.
  EXPECT_EQ(Ticks(), std::vector<bool>{true});

  // Down opens the list, Down moves to the entry after 320 X 240, and Return commits it, which
  // unticks the row.
  QTest::keyClick(box, Qt::Key_Down);
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 5000));
  QTest::keyClick(box->view(), Qt::Key_Down);
  QTest::keyClick(box->view(), Qt::Key_Return);
  EXPECT_EQ(box->currentText(), QStringLiteral("480 X 272")) << "chosen in the list";
  EXPECT_EQ(Ticks(), std::vector<bool>{false});
}

// Rows keep their ticks for the size they were checked against, whichever
// way the operator goes; a row unticked by hand stays unticked, and the
// status bar names the size now chosen with what happened to the ticks.
TEST_F(Resolution, GoingBackToTheCheckedSizeTicksTheRowsAgain) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ChooseLcdSize(QStringLiteral("800 X 480"));
  // With no rows there is nothing to untick, and the status names only the size.
  EXPECT_EQ(Status(), QStringLiteral("液晶分辨率：800 X 480")) << "nothing to untick, still named";
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Bmp24("a.bmp", 320, 240), files.Bmp24("b.bmp", 320, 240), files.Bmp24("c.bmp", 320, 240),
       files.Other("d.bin")});
  // Row c is unticked by hand before the change, so the 480 X 272 change counts only a and b; the
  // raw row d keeps its tick.
  list.SetCellBool(2, Col(u"ColChk"), false);

  ChooseLcdSize(QStringLiteral("480 X 272"));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(Status(), QStringLiteral("液晶分辨率：480 X 272；2 张图片与 480 X 272 不符，已取消选择，按 Ctrl+Z 可撤销"));
  Add({files.Bmp24("w.bmp", 480, 272)});
  ASSERT_EQ(list.RowCount(), 5);

  // The 480 X 272 row w is unticked at 800 X 480; going back to 320 X 240 reticks a and b only,
  // since c was unticked by hand and w does not match.
  ChooseLcdSize(QStringLiteral("800 X 480"));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, true, false}));
  ChooseLcdSize(QStringLiteral("320 X 240"));
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, false, true, false}));
  EXPECT_EQ(Status(), QStringLiteral("液晶分辨率：320 X 240；2 张图片已恢复选择"));
  EXPECT_TRUE(list.Model().CellWarning(0, Col(u"ColPixelSize")).isEmpty());

  ChooseLcdSize(QStringLiteral("480 X 272"));
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false, true, true}));
  EXPECT_EQ(Status(), QStringLiteral("液晶分辨率：480 X 272；1 张图片已恢复选择；2 张图片与 480 X 272 不符，"
                                     "已取消选择，按 Ctrl+Z 可撤销"));
}

TEST_F(Resolution, CtrlZGoesBackToTheSizeTheTicksWereTakenAt) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Bmp24("a.bmp", 320, 240), files.Bmp24("b.bmp", 320, 240), files.Bmp24("c.bmp", 320, 240)});
  list.SetCellBool(1, Col(u"ColChk"), false);
  // Deletes the ticked rows, leaving b; select-all then ticks b for the size change to untick.
  ui.ActFileDel->trigger();  // a and c
  ASSERT_EQ(list.RowCount(), 1);
  ui.ActSelAll->trigger();
  ShowActive();

  ChooseLcdSize(QStringLiteral("480 X 272"));
  ASSERT_EQ(Ticks(), std::vector<bool>{false});
  FocusOn(&list);
  // The first Ctrl+Z undoes the size change itself, restoring 320 X 240 and b's tick; the next
  // undo restores the removal and empties the undo list.
  QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ui.CbbLcdSize->currentText(), QStringLiteral("320 X 240"));
  EXPECT_EQ(Ticks(), std::vector<bool>{true});
  EXPECT_EQ(Status(), QStringLiteral("液晶分辨率：320 X 240；1 张图片已恢复选择"));
  ui.ActUndo->trigger();
  EXPECT_EQ(list.RowCount(), 3) << "the removal before it is next";
  EXPECT_FALSE(ui.ActUndo->isEnabled());

  // Chosen back by hand, the change has nothing left to undo.
  ChooseLcdSize(QStringLiteral("480 X 272"));
  ASSERT_TRUE(ui.ActUndo->isEnabled());
  // Choosing the old size by hand cancels the pending change, so undo is disabled and all three
  // rows are ticked again.
  ChooseLcdSize(QStringLiteral("320 X 240"));
  EXPECT_FALSE(ui.ActUndo->isEnabled());
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace lcdpic::window
