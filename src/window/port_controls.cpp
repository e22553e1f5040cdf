#include "window/port_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "protocol/com_test_cmd.h"
#include "serial/comm_device.h"
#include "serial/port_list.h"
#include "window/action_button.h"
#include "window/dialogs.h"
#include "window/failure_text.h"
#include "window/frm_main_layout.h"
#include "window/port_combo_box.h"
#include "window/port_controls_text.h"
#include "window/run_guard.h"

namespace lcdpic::window {

namespace {

const QString kPromptTitle = QStringLiteral("提示");
const QString kErrorTitle = QStringLiteral("出错");

}  // namespace

void TPortControls::Tell(const QString& title, const QString& text, TMsgIcon icon,
                         const QString& reason) {
  FDialogs.ShowMessage({title, text, icon, TMsgButtons::Ok, reason});
}

void TPortControls::ShowInfo(const QString& text) { FUi.rspInfo->setText(text); }

// The button, the state word and the status bar after a good open; the
// status bar tells a rate the device could not take.
void TPortControls::ShowOpened() {
  FUi.BtnComOpen->SetAction(FUi.ActComClose);
  FSetState(FState | sfPortOpen);
  const QString rate = RateInUseStatus(FDevice.LastOpen());
  ShowInfo(rate.isEmpty() ? InfoPaneText() : rate);
}

TPortControls::TPortControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs,
                             TState& state, std::function<void(TState)> setState,
                             const TRunGuard& run, TPortLister ports)
    : FUi(ui),
      FDevice(device),
      FDialogs(dialogs),
      FState(state),
      FSetState(std::move(setState)),
      FRun(run),
      FPorts(ports ? std::move(ports) : TPortLister(&serial::LoadPortNames)) {}

void TPortControls::LoadComPorts(QStringList& list) const {
  for (const std::string& name : FPorts()) list << QString::fromStdString(name);
}

// Choosing a port while another is open moves to the new one at once; the
// link test passed on the old port no longer counts.
void TPortControls::cbbComPortChange() {
  if (FRun.Active()) {
    // The box goes back to the port the run is using.
    FUi.cbbComPort->setCurrentIndex(
        FUi.cbbComPort->findText(QString::fromStdString(FDevice.PortName())));
    return;
  }
  FDevice.ClosePort();
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
  const std::string name = FUi.cbbComPort->currentText().toStdString();
  FDevice.SetPortName(name);
  if (FDevice.OpenPort(name)) {
    ShowOpened();
  } else {
    // No box for a choice, but the operator still learns why.
    FUi.BtnComOpen->SetAction(FUi.ActComOpen);
    ShowInfo(OpenFailureStatus(FDevice.LastOpen()));
  }
}

void TPortControls::ActComOpenExecute() {
  if (FRun.Active()) return;
  const QString name = FUi.cbbComPort->currentText();
  if (name.isEmpty()) {
    Tell(kPromptTitle, QStringLiteral("请选择端口号!"), TMsgIcon::Error);
    return;
  }
  if (FDevice.OpenPort(name.toStdString())) {
    ShowOpened();
  } else {
    ShowInfo(OpenFailureStatus(FDevice.LastOpen()));
    Tell(kErrorTitle, QStringLiteral("打开端口失败!"), TMsgIcon::Error,
         OpenFailureReason(FDevice.LastOpen()));
  }
}

// A passed link test holds for the line it was run on: behind a port closed
// or lost, the board may be replaced or reset before the port opens again,
// so sending needs a new test.
void TPortControls::ActComCloseExecute() {
  if (FRun.Active()) return;
  FDevice.ClosePort();
  FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
}

void TPortControls::PortLost() {
  FDevice.ClosePort();
  FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
  ShowInfo(LostPortStatus(QString::fromStdString(FDevice.LastOpen().Path), FDevice.LineError()));
}

void TPortControls::cbbBandRateChange() {
  FDevice.SetBaudRate(FUi.cbbBandRate->currentText().toInt());
}

void TPortControls::seDelayChange() { FDevice.SetSendDelay(FUi.seDelay->value()); }

// The window stays live while the test waits for the echo; nothing is
// disabled meanwhile, so the operator may even close the port, and the test
// then fails.
void TPortControls::ActComTestExecute() {
  if (FRun.Active()) return;
  if (!FDevice.PortOpen()) {
    Tell(kPromptTitle, QStringLiteral("端口未连接上，不能测试!"), TMsgIcon::Error);
    return;
  }
  if (FUi.cbbLcdSize->currentText().isEmpty()) {
    Tell(kPromptTitle, QStringLiteral("请选择液晶分辨率!"), TMsgIcon::Error);
    return;
  }
  protocol::TComTestCmd command(FDevice);
  command.FLcdSizeCode = static_cast<std::uint8_t>(FUi.cbbLcdSize->currentData().toString().toInt());
  if (command.Execute()) {
    Tell(kPromptTitle, QStringLiteral("通信成功!"), TMsgIcon::Information);
    // Stored without SetState: a passed test changes no control.
    FState |= sfLinkTested;
  } else {
    // An earlier pass no longer vouches for the board that failed now; like
    // the pass, this changes no control. The box says whether the board was
    // silent, echoed another code, or the line itself failed.
    FState &= ~sfLinkTested;
    Tell(kPromptTitle, QStringLiteral("通信失败!"), TMsgIcon::Information,
         FailureReason(command.Failure()));
  }
}

}  // namespace lcdpic::window
