// The port and link controls, driven through the real window against the
// board emulator on real pseudo-terminals registered as virtual ports.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <unistd.h>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "board_port.h"
#include "window_fixture.h"
#include "scripted_dialogs.h"
#include "serial/comm_device.h"
#include "window/action_button.h"
#include "window/main_window.h"
#include "window/port_controls.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::OpenDescriptors;
using testing::TBoardPort;
using testing::TBrokenPort;
using testing::LostWithReason;
using testing::TScriptedDialogs;

class PortControls : public ::testing::Test {
 protected:
  // The window's controls, as the operator uses them.
  void ChoosePort(TFrmMain& window, const QString& path) {
    QComboBox* combo = window.Ui().CbbComPort;
    const int index = combo->findText(path);
    ASSERT_GE(index, 0) << path.toStdString() << " is not listed";
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    Settle(window);
  }
  void ChooseLcdSize(TFrmMain& window, int index) {
    window.Ui().CbbLcdSize->setCurrentIndex(index);
    emit window.Ui().CbbLcdSize->activated(index);
  }
  // Selects a port without the change notice, as before pressing "open".
  void SelectPort(TFrmMain& window, const QString& path) {
    window.Ui().CbbComPort->setCurrentIndex(window.Ui().CbbComPort->findText(path));
  }
  void ExpectOnlyMessage(const char* title, const char* text, TMsgIcon icon) {
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    const TMessageRequest& m = dialogs.Messages[0];
    EXPECT_EQ(m.Title, QString::fromUtf8(title)) << Describe(m);
    EXPECT_EQ(m.Text, QString::fromUtf8(text)) << Describe(m);
    EXPECT_EQ(m.Icon, icon) << Describe(m);
    EXPECT_EQ(m.Buttons, TMsgButtons::Ok) << Describe(m);
    dialogs.Messages.clear();
  }
  void ExpectOpen(TFrmMain& window, bool open) {
    const TFrmMainUi& ui = window.Ui();
    EXPECT_EQ(bool(window.State() & sfPortOpen), open);
    EXPECT_EQ(bool(window.State() & sfPortOpen), open);
    EXPECT_EQ(ui.BtnComOpen->Action(), open ? ui.ActComClose : ui.ActComOpen);
    EXPECT_EQ(ui.BtnComOpen->text(), open ? QStringLiteral("关闭端口") : QStringLiteral("打开端口"));
    EXPECT_EQ(ui.PanStatusText->text(), open ? QStringLiteral("已连接串口") : QStringLiteral("未连接串口"));
    EXPECT_EQ(ui.CbbBaudRate->isEnabled(), !open);
    EXPECT_EQ(ui.LabBaudRate->isEnabled(), !open);
  }
  void PassLinkTest(TFrmMain& window) {
    window.Ui().ActComTest->trigger();
    Settle(window);
    ExpectOnlyMessage("提示", "通信成功!", TMsgIcon::Information);
    ASSERT_TRUE(window.State() & sfLinkTested);
  }

  TScriptedDialogs dialogs;
};

// A passed link test vouches for the line it ran on only: the board may be
// replaced behind a closed port, so sending needs a new test.
TEST_F(PortControls, OpenCloseAndReopenNeedsANewLinkTest) {
  TBoardPort board("board");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 3);

  window.Ui().ActComOpen->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty());
  ExpectOpen(window, true);
  EXPECT_EQ(window.PortControls().PortName(), board.Path());
  EXPECT_GT(OpenDescriptors(board.Path()), 0);
  PassLinkTest(window);

  window.Ui().BtnComOpen->click();  // the button now carries the close action
  Settle(window);
  ExpectOpen(window, false);
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_EQ(OpenDescriptors(board.Path()), 0);
  EXPECT_FALSE(window.State() & sfLinkTested) << "closing clears the passed test";

  window.Ui().BtnComOpen->click();
  Settle(window);
  ExpectOpen(window, true);
  EXPECT_FALSE(window.State() & sfLinkTested) << "reopening the same port needs a new test";
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(PortControls, ChoosingAnotherPortMovesToItAtOnce) {
  TBoardPort first("first");
  TBoardPort second("second");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 0);
  ChoosePort(window, first.QPath());
  ExpectOpen(window, true);
  PassLinkTest(window);

  ChoosePort(window, second.QPath());
  ExpectOpen(window, true);
  EXPECT_EQ(window.PortControls().PortName(), second.Path());
  EXPECT_EQ(window.PortControls().PortName(), second.Path());
  EXPECT_EQ(OpenDescriptors(first.Path()), 0) << "the old port is closed first";
  EXPECT_GT(OpenDescriptors(second.Path()), 0);
  EXPECT_FALSE(window.State() & sfLinkTested) << "a new port needs a new test";
  EXPECT_TRUE(dialogs.Messages.empty());
  PassLinkTest(window);
}

TEST_F(PortControls, ChoosingAPortThatWillNotOpenSaysNothing) {
  TBoardPort board("good");
  const std::string plain = testing::ScratchPath("not-a-tty");
  std::ofstream(plain) << "x";
  TBrokenPort broken("broken", plain);
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 0);
  ChoosePort(window, board.QPath());
  PassLinkTest(window);

  ChoosePort(window, broken.QPath());
  ExpectOpen(window, false);
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_FALSE(window.State() & sfLinkTested);
  EXPECT_EQ(OpenDescriptors(board.Path()), 0);
  EXPECT_TRUE(dialogs.Messages.empty());
  // No box, but the status bar says why.
  EXPECT_EQ(window.Ui().PanInfo->text(),
            QStringLiteral("打开端口失败: ") + broken.QPath() +
                QStringLiteral(": Inappropriate ioctl for device (tcgetattr) 这不是串口设备。"));

  // The open action on the same port reports the failure.
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ExpectOnlyMessage("出错", "打开端口失败!", TMsgIcon::Error);
  ExpectOpen(window, false);
  std::filesystem::remove(plain);
}

TEST_F(PortControls, OpenWithoutAPortAsksForOne) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ASSERT_EQ(window.Ui().CbbComPort->count(), 0);
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ExpectOnlyMessage("提示", "请选择端口号!", TMsgIcon::Error);
  ExpectOpen(window, false);
  EXPECT_TRUE(window.PortControls().PortName().empty()) << "no open was tried";
}

TEST_F(PortControls, OpenFailureOfAnUnopenablePortIsReported) {
  const std::string plain = testing::ScratchPath("plain-file");
  std::ofstream(plain) << "x";
  TBrokenPort broken("plain", plain);
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  SelectPort(window, broken.QPath());  // the only port, chosen at start-up anyway
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].InformativeText,
            broken.QPath() + QStringLiteral(": Inappropriate ioctl for device (tcgetattr)\n这不是串口设备。"));
  ExpectOnlyMessage("出错", "打开端口失败!", TMsgIcon::Error);
  ExpectOpen(window, false);
  std::filesystem::remove(plain);
}

// The box keeps its text and gives the reason beside it: a port that another
// open holds names the process holding it.
TEST_F(PortControls, OpenFailureOfABusyPortNamesItsHolder) {
  TBoardPort board("held");
  serial::TCommDevice holder("", false);
  holder.SetBaudRate(115200);
  ASSERT_TRUE(holder.OpenPort(board.Path()));
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  SelectPort(window, board.QPath());
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const QString reason = dialogs.Messages[0].InformativeText;
  EXPECT_TRUE(reason.startsWith(board.QPath() + QStringLiteral(": "))) << reason.toStdString();
  EXPECT_TRUE(reason.contains(QStringLiteral("端口正被其他程序占用：进程 %1").arg(getpid())))
      << reason.toStdString();
  ExpectOnlyMessage("出错", "打开端口失败!", TMsgIcon::Error);
  ExpectOpen(window, false);
}

// The emulator killed while the port is open and idle: the window closes the
// port as the close action would, says the port was lost, and shows no box.
TEST_F(PortControls, AnEmulatorKilledWhileIdleClosesThePort) {
  TBoardPort board("doomed");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 0);
  ChoosePort(window, board.QPath());
  ASSERT_TRUE(window.State() & sfPortOpen) << window.Ui().PanInfo->text().toStdString();
  PassLinkTest(window);
  const std::string path = board.Path();

  board.Vanish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !(window.State() & sfPortOpen); }, 20000));
  ExpectOpen(window, false);
  EXPECT_FALSE(window.State() & sfPortOpen);
  // The status bar's text, then the system's reason for the line's end.
  EXPECT_TRUE(LostWithReason(window.Ui().PanInfo->text(), QStringLiteral("端口已断开: ") + QString::fromStdString(path)))
      << window.Ui().PanInfo->text().toStdString();
  EXPECT_FALSE(window.State() & sfLinkTested) << "as after the close action";
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());

  // The link test is disabled with the port closed; run anyway, it meets a
  // closed port, not a raw post failure.
  EXPECT_FALSE(window.Ui().ActComTest->isEnabled());
  window.PortControls().ActComTestExecute();
  Settle(window);
  ExpectOnlyMessage("提示", "端口未连接上，不能测试!", TMsgIcon::Error);
}

TEST_F(PortControls, LinkTestNeedsAnOpenPortAndAResolution) {
  TBoardPort board("board");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  window.PortControls().ActComTestExecute();
  Settle(window);
  ExpectOnlyMessage("提示", "端口未连接上，不能测试!", TMsgIcon::Error);

  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_TRUE(window.State() & sfPortOpen);
  EXPECT_FALSE(window.Ui().ActComTest->isEnabled()) << "no resolution chosen yet";
  window.PortControls().ActComTestExecute();
  Settle(window);
  ExpectOnlyMessage("提示", "请选择液晶分辨率!", TMsgIcon::Error);
  EXPECT_FALSE(window.State() & sfLinkTested);
}

std::map<std::string, bool> EnabledStates(const TFrmMain& window) {
  std::map<std::string, bool> states;
  for (const QAction* action : window.findChildren<QAction*>()) {
    states[action->objectName().toStdString()] = action->isEnabled();
  }
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->objectName().isEmpty()) states[widget->objectName().toStdString()] = widget->isEnabled();
  }
  return states;
}

TEST_F(PortControls, APassedLinkTestChangesNoControl) {
  TBoardPort board("board");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 4);
  window.Ui().ActComOpen->trigger();
  Settle(window);
  const auto before = EnabledStates(window);
  const TState stateBefore = window.State();
  PassLinkTest(window);
  EXPECT_EQ(window.State(), stateBefore | sfLinkTested);
  EXPECT_EQ(EnabledStates(window), before);
}

TEST_F(PortControls, FailedLinkTestAfterAPassClearsThePass) {
  TBoardPort board("board");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  ChooseLcdSize(window, 1);
  window.Ui().ActComOpen->trigger();
  Settle(window);
  PassLinkTest(window);

  board.StopServing();  // the board falls silent, the line stays
  const TState before = window.State();
  window.Ui().ActComTest->trigger();
  Settle(window);
  ExpectOnlyMessage("提示", "通信失败!", TMsgIcon::Information);
  EXPECT_EQ(window.State(), TState(before & ~sfLinkTested)) << "nothing else changed";
}

// A failed link test keeps its box and says why beside it: a board that
// stays silent, one that echoes another code, a line that takes nothing (its
// output held as by XOFF), or a line that goes away while the test waits
// (the status bar then says the port was lost).
enum class TLineFault { None, Held, Vanish };

struct TLinkFailureCase {
  const char* Name;
  bool Silent;
  bool WrongEcho;
  TLineFault Fault;
  int SizeIndex;  // "640 X 480" is code 3
  const char* Reason;
};

constexpr std::uint32_t kShortStallMs = 300;

void PrintTo(const TLinkFailureCase& c, std::ostream* out) { *out << c.Name; }

class LinkTestFailure : public PortControls, public ::testing::WithParamInterface<TLinkFailureCase> {};

TEST_P(LinkTestFailure, SaysWhyBesideItsBox) {
  const TLinkFailureCase& c = GetParam();
  board::TBoardOptions options;
  options.Silent = c.Silent;
  options.WrongEcho = c.WrongEcho;
  TBoardPort board("failing", options);
  std::optional<testing::TOutputHold> hold;
  if (c.Fault == TLineFault::Held) hold.emplace(board.Path());
  download::TSessionLimits limits;
  limits.StallMs = kShortStallMs;
  TFrmMain window(&dialogs, testing::VirtualPortsOnly(), limits);
  ChooseLcdSize(window, c.SizeIndex);
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_TRUE(window.State() & sfPortOpen);
  const QString path = board.QPath();
  const bool vanish = c.Fault == TLineFault::Vanish;
  if (hold) {
    // A passed test first: the port's writer has settled into its wait, so
    // that the frame is what meets the held line.
    PassLinkTest(window);
    hold->Hold();
  }
  // Runs inside the test's own waits, once the frame is on its way.
  if (vanish) QTimer::singleShot(50, &window, [&board] { board.Vanish(); });
  window.Ui().ActComTest->trigger();
  Settle(window);
  if (hold) hold->Release();

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const QString reason = dialogs.Messages[0].InformativeText;
  // A lost line's reason is followed by the system's own text.
  EXPECT_TRUE(vanish ? LostWithReason(reason, QString::fromUtf8(c.Reason)) : reason == QString::fromUtf8(c.Reason))
      << reason.toStdString();
  ExpectOnlyMessage("提示", "通信失败!", TMsgIcon::Information);
  EXPECT_FALSE(window.State() & sfLinkTested) << "a pass before the failure no longer counts";
  if (vanish) {
    ExpectOpen(window, false);
    EXPECT_TRUE(LostWithReason(window.Ui().PanInfo->text(), QStringLiteral("端口已断开: ") + path))
        << window.Ui().PanInfo->text().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, LinkTestFailure,
    ::testing::Values(
        TLinkFailureCase{"SilentBoard", true, false, TLineFault::None, 2, "下载板 1000 毫秒内没有回应"},
        TLinkFailureCase{"WrongCode", false, true, TLineFault::None, 2, "下载板回送的代码是 4，应为 3"},
        TLinkFailureCase{"StalledLine", false, false, TLineFault::Held, 0, "串口线路阻塞，300 毫秒内没有发出任何数据"},
        TLinkFailureCase{"LineGoneMeanwhile", true, false, TLineFault::Vanish, 0, "端口已断开"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PortControls, BaudRateStartsAt128000AndAChangeReachesThePort) {
  TBoardPort board("board");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  EXPECT_EQ(window.Ui().CbbBaudRate->currentText(), QStringLiteral("128000"));
  EXPECT_EQ(window.PortControls().BaudRate(), 128000);

  window.Ui().ActComOpen->trigger();
  Settle(window);
  EXPECT_EQ(window.PortControls().LastOpen().RequestedRate, 128000u);
  window.Ui().ActComClose->trigger();

  QComboBox* rates = window.Ui().CbbBaudRate;
  rates->setFocus();
  QTest::keyClick(rates, Qt::Key_End);  // the operator picks "921600"
  EXPECT_EQ(rates->currentText(), QStringLiteral("921600"));
  EXPECT_EQ(window.PortControls().BaudRate(), 921600);
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_TRUE(window.State() & sfPortOpen);
  EXPECT_EQ(window.PortControls().LastOpen().RequestedRate, 921600u);
}

TEST_F(PortControls, HiddenSpinEditsFeedTheSendDelay) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  EXPECT_EQ(window.PortControls().SendDelay(), download::kSendDelayMs);
  window.Ui().SpeSendDelay->setValue(25);
  EXPECT_EQ(window.PortControls().SendDelay(), 25);
  window.Ui().SpePacketSize->setValue(512);
  EXPECT_EQ(window.PortControls().SendDelay(), 25) << "either spin edit re-reads the delay";
}

}  // namespace
}  // namespace lcdpic::window
