#include "window/port_controls.h"

#include <QComboBox>
#include <QSpinBox>

#include "serial/comm_device.h"
#include "serial/port_list.h"
#include "window/action_button.h"
#include "window/dialogs.h"
#include "window/frm_main_layout.h"

namespace lcdpic::window {

namespace {

const QString kPromptTitle = QStringLiteral("提示");
const QString kErrorTitle = QStringLiteral("出错");

}  // namespace

TPortControls::TPortControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs,
                             TState& state, std::function<void(TState)> setState)
    : FUi(ui), FDevice(device), FDialogs(dialogs), FState(state), FSetState(std::move(setState)) {}

void TPortControls::LoadComPorts(QStringList& list) {
  for (const std::string& name : serial::LoadPortNames()) list << QString::fromStdString(name);
}

// Choosing a port while another is open moves to the new one at once; the
// link test passed on the old port no longer counts.
void TPortControls::cbbComPortChange() {
  FDevice.ClosePort();
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
  const std::string name = FUi.cbbComPort->currentText().toStdString();
  FDevice.SetPortName(name);
  if (FDevice.OpenPort(name)) {
    FUi.BtnComOpen->SetAction(FUi.ActComClose);
    FSetState(FState | sfPortOpen);
  } else {
    FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  }
}

void TPortControls::ActComOpenExecute() {
  const QString name = FUi.cbbComPort->currentText();
  if (name.isEmpty()) {
    FDialogs.ShowMessage({kPromptTitle, QStringLiteral("请选择端口号!"), TMsgIcon::Error, TMsgButtons::Ok});
    return;
  }
  if (FDevice.OpenPort(name.toStdString())) {
    FUi.BtnComOpen->SetAction(FUi.ActComClose);
    FSetState(FState | sfPortOpen);
  } else {
    FDialogs.ShowMessage({kErrorTitle, QStringLiteral("打开端口失败!"), TMsgIcon::Error, TMsgButtons::Ok});
  }
}

// Closing keeps sfLinkTested: the same port opened again needs no new test.
void TPortControls::ActComCloseExecute() {
  FDevice.ClosePort();
  FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  FSetState(FState & ~sfPortOpen);
}

void TPortControls::cbbBandRateChange() {
  FDevice.FBaudRate = FUi.cbbBandRate->currentText().toInt();
}

void TPortControls::seDelayChange() { FDevice.FSendDelay = FUi.seDelay->value(); }

}  // namespace lcdpic::window
