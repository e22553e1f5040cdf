#include "window/port_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "serial/port_list.h"
#include "window/action_button.h"
#include "window/dialogs.h"
#include "window/failure_text.h"
#include "window/frm_main_layout.h"
#include "window/port_combo_box.h"
#include "window/port_controls_text.h"

namespace lcdpic::window {

namespace {

const QString kPromptTitle = QStringLiteral("提示");
const QString kErrorTitle = QStringLiteral("出错");

}  // namespace

void TPortControls::Tell(const QString& title, const QString& text, TMsgIcon icon,
                         const QString& reason) {
  FDialogs.ShowMessage({title, text, icon, TMsgButtons::Ok, reason});
}

void TPortControls::ShowInfo(const QString& text) { FUi.PanInfo->setText(text); }

TPortControls::TPortControls(TFrmMainUi& ui, const TWindowModel& model, download::TBoardSession& session,
                             TDialogs& dialogs, TState& state, std::function<void(TState)> setState,
                             TPortLister ports)
    : FUi(ui),
      FModel(model),
      FSession(session),
      FDialogs(dialogs),
      FState(state),
      FSetState(std::move(setState)),
      FPorts(ports ? std::move(ports) : TPortLister(&serial::LoadPortNames)) {}

void TPortControls::LoadComPorts(QStringList& list) const {
  for (const std::string& name : FPorts()) list << QString::fromStdString(name);
}

void TPortControls::Open(const std::string& name, bool tellFailure) {
  FPortName = name;
  FTellOpenFailure = tellFailure;
  FOpening = true;
  FSession.Open(name, FModel.BaudRate(), FSendDelay);
}

// Choosing a port while another is open moves to the new one at once; the
// link test passed on the old port no longer counts.
void TPortControls::CbbComPortChange() {
  Close();
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
  Open(FUi.CbbComPort->currentText().toStdString(), false);
}

void TPortControls::ActComOpenExecute() {
  const QString name = FUi.CbbComPort->currentText();
  if (name.isEmpty()) {
    Tell(kPromptTitle, QStringLiteral("请选择端口号!"), TMsgIcon::Error);
    return;
  }
  Open(name.toStdString(), true);
}

// The button, the state word and the status bar after a good open; the
// status bar tells a rate the device could not take. A failed open says
// why: in a box for the action, in the status bar for a choice.
void TPortControls::Opened(const download::TSessionEvent& opened) {
  FOpening = false;
  FLastOpen = opened.Open;
  if (opened.Ok) {
    FUi.BtnComOpen->SetAction(FUi.ActComClose);
    FSetState(FState | sfPortOpen);
    const QString rate = RateInUseStatus(opened.Open);
    ShowInfo(rate.isEmpty() ? InfoPaneText() : rate);
    return;
  }
  FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  ShowInfo(OpenFailureStatus(opened.Open));
  if (FTellOpenFailure) {
    Tell(kErrorTitle, QStringLiteral("打开端口失败!"), TMsgIcon::Error, OpenFailureReason(opened.Open));
  }
}

// A passed link test holds for the line it was run on: behind a port closed
// or lost, the board may be replaced or reset before the port opens again,
// so sending needs a new test.
void TPortControls::ActComCloseExecute() {
  Close();
  ShowClosed();
}

void TPortControls::Close() {
  ++FClosesAsked;
  FSession.Close();
}

void TPortControls::Closed() {
  if (FClosesAsked > 0) --FClosesAsked;
  ShowClosed();
}

void TPortControls::ShowClosed() {
  FUi.BtnComOpen->SetAction(FUi.ActComOpen);
  FSetState(FState & ~(sfPortOpen | sfLinkTested));
}

void TPortControls::PortLost(const download::TSessionEvent& lost) {
  ShowClosed();
  ShowInfo(LostPortStatus(QString::fromStdString(lost.Open.Path), lost.Cause));
}

void TPortControls::SpeSendDelayChange() { FSendDelay = FUi.SpeSendDelay->value(); }

// The window stays live while the session waits for the echo.
void TPortControls::ActComTestExecute() {
  if (FTesting) return;
  if (!(FState & sfPortOpen)) {
    Tell(kPromptTitle, QStringLiteral("端口未连接上，不能测试!"), TMsgIcon::Error);
    return;
  }
  if (!FModel.Panel()) {
    Tell(kPromptTitle, QStringLiteral("请选择液晶分辨率!"), TMsgIcon::Error);
    return;
  }
  FTesting = true;
  FSession.TestLink(FModel.Panel()->Code);
}

void TPortControls::LinkTested(const download::TSessionEvent& tested) {
  FTesting = false;
  if (tested.Failure.Kind == protocol::TFailureKind::None) {
    Tell(kPromptTitle, QStringLiteral("通信成功!"), TMsgIcon::Information);
    // Stored without SetState: a passed test changes no control.
    FState |= sfLinkTested;
  } else {
    // An earlier pass no longer vouches for the board that failed now; like
    // the pass, this changes no control. The box says whether the board was
    // silent, echoed another code, or the line itself failed.
    FState &= ~sfLinkTested;
    Tell(kPromptTitle, QStringLiteral("通信失败!"), TMsgIcon::Information, FailureReason(tested.Failure));
  }
}

}  // namespace lcdpic::window
