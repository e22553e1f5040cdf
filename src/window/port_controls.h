// The port and link controls of the "参数设置" group: choosing, opening and
// closing the port, the baud rate, the hidden send delay and the link test.
// They act on the window's comm device and its state word; the window wires
// the controls' signals to these handlers.
#pragma once

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "window/dialogs.h"
#include "window/state_flags.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::window {

struct TFrmMainUi;
class TRunGuard;

// Where the port names come from: the machine's port list unless the owner
// narrows it (a test that must not see the machine's own serial ports).
using TPortLister = std::function<std::vector<std::string>()>;

class TPortControls {
 public:
  // `state` is the window's state word: the link test stores sfLinkTested
  // into it directly, every other change goes through `setState`. While
  // `run` is active the port is the run's: nothing here opens, closes,
  // switches or tests it.
  TPortControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs, TState& state,
                std::function<void(TState)> setState, const TRunGuard& run,
                TPortLister ports = {});

  // Appends the ports of this machine (hardware ports, then the emulator's
  // live virtual ports) to `list`, which is not cleared first.
  void LoadComPorts(QStringList& list) const;

  void CbbComPortChange();
  void ActComOpenExecute();
  void ActComCloseExecute();
  // The device found the line gone and closed the port: the controls follow
  // as after ActComCloseExecute, and the status bar says which port was lost.
  void PortLost();
  void CbbBaudRateChange();
  void SpeSendDelayChange();
  void ActComTestExecute();

 private:
  void Tell(const QString& title, const QString& text, TMsgIcon icon, const QString& reason = {});
  void ShowOpened();
  void ShowInfo(const QString& text);

  TFrmMainUi& FUi;
  serial::TCommDevice& FDevice;
  TDialogs& FDialogs;
  TState& FState;
  std::function<void(TState)> FSetState;
  const TRunGuard& FRun;
  TPortLister FPorts;
};

}  // namespace lcdpic::window
