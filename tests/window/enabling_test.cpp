// The enabling table, row by row, against every combination of the low-byte
// flags, with and without a removal kept for undoing, on the real window:
// each row names its target and the flags that must be set and clear for it
// to be enabled. sfLinkTested and the unused bits must change nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>

#include "board_port.h"
#include "scripted_dialogs.h"
#include "window/action_button.h"
#include "window/image_list.h"
#include "window/main_window.h"

namespace lcdpic::window {
namespace {

// A target is enabled exactly when all of its MustSet bits are set and none of its MustClear bits
// are. A MustSet of 0 puts no requirement on set bits.
struct TRule {
  const char* Target;  // object name of an action or a control
  TState MustSet;
  TState MustClear;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TRule& c, std::ostream* os) { *os << c.Target; }

// Written from the table of rules, in its order; ActSendStop is its own rule.
const TRule kRules[] = {
    {"ActFileAdd", sfLcdSizeSet, sfSending},
    {"ActComClose", sfPortOpen, sfSending},
    {"ActComOpen", 0, sfSending | sfPortOpen},
    {"ActFileDel", sfRowTicked, sfSending},
    {"ActRowDel", 0, sfSending | sfListEmpty},
    {"ActUndo", sfUndoKept, sfSending},
    {"ActFileClear", 0, sfSending | sfListEmpty},
    {"ActSelAll", 0, sfSending | sfListEmpty},
    {"ActUnSelAll", 0, sfSending | sfListEmpty},
    {"ActOpenList", sfLcdSizeSet, sfSending},
    {"ActSaveList", 0, sfListEmpty | sfSending},
    {"ActSaveListAs", 0, sfListEmpty | sfSending},
    {"ActSendFile", sfPortOpen, sfListEmpty | sfSending},
    {"ActFileUp", sfNodeFocused, sfSending | sfFirstFocused},
    {"ActFileDown", sfNodeFocused, sfSending | sfLastFocused},
    {"ActComTest", sfPortOpen | sfLcdSizeSet, sfSending},
    {"ChkWaitBack", 0, sfSending},
    {"CbbComPort", 0, sfSending},
    {"CbbLcdSize", 0, sfSending},
    {"LabLcdSize", 0, sfSending},
    {"LabPort", 0, sfSending},
    {"CbbBaudRate", 0, sfPortOpen},
    {"LabBaudRate", 0, sfPortOpen},
    {"ActSendStop", sfSending, 0},
};

// Each value is ORed with all 256 low bytes, giving 1024 states per rule. sfLinkTested and 0xFC00
// appear in no rule, so adding them must not change any target, while sfUndoKept matters only to
// ActUndo.
const TState kHighBytes[] = {0, sfLinkTested, sfUndoKept, 0xFC00};

// Some targets are QActions and others are widgets, so an action is looked up first. A name
// matching neither is reported as a failure rather than being silently read as disabled.
bool TargetEnabled(const TFrmMain& window, const char* name) {
  if (auto* action = window.findChild<QAction*>(QString::fromLatin1(name))) return action->isEnabled();
  if (auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name))) return widget->isEnabled();
  ADD_FAILURE() << "no target named " << name;
  return false;
}

class Enabling : public ::testing::TestWithParam<TRule> {
 protected:
  testing::TScriptedDialogs dialogs;
};

TEST_P(Enabling, FollowsItsRuleForEveryState) {
  const TRule& rule = GetParam();
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  int wrong = 0;
  for (TState high : kHighBytes) {
    for (TState low = 0; low < 0x100; ++low) {
      const TState state = TState(high | low);
      window.SetState(state);
      // For example, ActFileDown is expected enabled with sfNodeFocused set and both sfSending and
      // sfLastFocused clear. Adding either of those two bits must disable it.
      const bool expected = (state & rule.MustSet) == rule.MustSet && (state & rule.MustClear) == 0;
      // Only the first five mismatches are reported, so that a broken rule does not flood the log
      // with up to 1024 failures. The count checked below still includes every mismatch.
      if (TargetEnabled(window, rule.Target) != expected && ++wrong <= 5) {
        ADD_FAILURE() << rule.Target << " at state 0x" << std::hex << state << ": expected "
                      << (expected ? "enabled" : "disabled");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Enabling, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.Target); });

class StateDisplay : public ::testing::Test {
 protected:
  testing::TScriptedDialogs dialogs;
  TFrmMain window{&dialogs, testing::VirtualPortsOnly()};
  const TFrmMainUi& ui = window.Ui();
};

TEST_F(StateDisplay, StatusPaneShowsTheConnectionForEveryState) {
  for (TState high : kHighBytes) {
    for (TState low = 0; low < 0x100; ++low) {
      const TState state = TState(high | low);
      window.SetState(state);
      // Only sfPortOpen decides the pane. Image 0 of ImgStatus must be shown when the port is open
      // and image 1 when it is closed.
      const bool open = state & sfPortOpen;
      SCOPED_TRACE(::testing::Message() << "state 0x" << std::hex << state);
      ASSERT_EQ(ui.PanStatusText->text(), open ? QStringLiteral("已连接串口") : QStringLiteral("未连接串口"));
      // Both sides are converted to QImage for the comparison, since QPixmap has no equality
      // operator.
      ASSERT_EQ(ui.PanStatusGlyph->pixmap().toImage(), ui.ImgStatus->Image(open ? 0 : 1).toImage());
    }
  }
}

TEST_F(StateDisplay, SendButtonCarriesStopExactlyWhileSending) {
  for (TState low = 0; low < 0x100; ++low) {
    window.SetState(low);
    const bool sending = low & sfSending;
    SCOPED_TRACE(::testing::Message() << "state 0x" << std::hex << low);
    // The send button switches between two different actions rather than relabelling one, so both
    // the carried action and its text are checked.
    ASSERT_EQ(ui.BtnSend->Action(), sending ? ui.ActSendStop : ui.ActSendFile);
    ASSERT_EQ(ui.BtnSend->text(), sending ? QStringLiteral("停止发送") : QStringLiteral("发送文件"));
    // The button's enabled state must follow whichever action it carries at that moment.
    ASSERT_EQ(ui.BtnSend->isEnabled(), ui.BtnSend->Action()->isEnabled());
  }
}

TEST_F(StateDisplay, ButtonsFollowTheActionsTheyCarry) {
  const TActionButton* buttons[] = {ui.BtnComOpen, ui.BtnComTest, ui.BtnFileAdd,     ui.BtnFileClear,
                                    ui.BtnFileDel,    ui.BtnOpenList, ui.BtnSaveList, ui.BtnSend};
  // A few sample words are enough here, because the Enabling suite sweeps every state. This test
  // only checks that each button mirrors its action.
  for (TState state : {TState(0x0008), TState(0x0000), TState(0x0047), TState(0x007D)}) {
    window.SetState(state);
    for (const TActionButton* button : buttons) {
      SCOPED_TRACE(button->objectName().toStdString());
      ASSERT_NE(button->Action(), nullptr);
      EXPECT_EQ(button->isEnabled(), button->Action()->isEnabled());
      EXPECT_EQ(button->text(), button->Action()->text());
    }
  }
}

TEST_F(StateDisplay, RefreshesEvenWhenTheWordDoesNotChange) {
  // Under sfListEmpty alone, ActComOpen's rule holds, since neither sfSending nor sfPortOpen is
  // set, so it should be enabled.
  window.SetState(sfListEmpty);
  // Disabling the action outside SetState and then setting the same word shows that SetState
  // reapplies the table even when nothing changed.
  ui.ActComOpen->setEnabled(false);  // something else upset the control
  window.SetState(window.State());
  EXPECT_TRUE(ui.ActComOpen->isEnabled());
}

}  // namespace
}  // namespace lcdpic::window
