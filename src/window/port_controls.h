// The port and link controls of the "参数设置" group: choosing, opening and
// closing the port, the baud rate, the hidden send delay and the link test.
// They act on the window's comm device and its state word; the window wires
// the controls' signals to these handlers.
#pragma once

#include <QStringList>
#include <functional>

#include "window/state_flags.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::window {

class TDialogs;
struct TFrmMainUi;

class TPortControls {
 public:
  // `state` is the window's state word: the link test stores sfLinkTested
  // into it directly, every other change goes through `setState`.
  TPortControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs, TState& state,
                std::function<void(TState)> setState);

  // Appends the ports of this machine (hardware ports, then the emulator's
  // live virtual ports) to `list`, which is not cleared first.
  static void LoadComPorts(QStringList& list);

  void cbbComPortChange();
  void ActComOpenExecute();
  void ActComCloseExecute();
  void cbbBandRateChange();
  void seDelayChange();
  void ActComTestExecute();

 private:
  void ShowPrompt(const QString& text);
  void ShowInformation(const QString& text);

  TFrmMainUi& FUi;
  serial::TCommDevice& FDevice;
  TDialogs& FDialogs;
  TState& FState;
  std::function<void(TState)> FSetState;
};

}  // namespace lcdpic::window
