// The port and link controls of the "参数设置" group: choosing, opening and
// closing the port, the baud rate, the hidden send delay and the link test.
// They ask the window's board session and follow its answers (opened, closed,
// lost, tested) in the state word; the window wires the controls' signals
// and the session's events to these handlers.
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/board_session.h"
#include "window/dialogs.h"
#include "window/state_flags.h"
#include "window/window_model.h"

namespace lcdpic::window {

struct TFrmMainUi;

// Where the port names come from: the machine's port list unless the owner
// narrows it (a test that must not see the machine's own serial ports).
using TPortLister = std::function<std::vector<std::string>()>;

class TPortControls {
 public:
  // `state` is the window's state word: the link test stores sfLinkTested
  // into it directly, every other change goes through `setState`.
  // The baud rate and the panel come from `model` when an open or a link
  // test is asked for.
  TPortControls(TFrmMainUi& ui, const TWindowModel& model, download::TBoardSession& session, TDialogs& dialogs,
                TState& state, std::function<void(TState)> setState, TPortLister ports = {});

  // Appends the ports of this machine (hardware ports, then the emulator's
  // live virtual ports) to `list`, which is not cleared first.
  void LoadComPorts(QStringList& list) const;

  void CbbComPortChange();
  void ActComOpenExecute();
  void ActComCloseExecute();
  void SpeSendDelayChange();
  void ActComTestExecute();

  // The session's answers.
  void Opened(const download::TSessionEvent& opened);
  void Closed();
  // The session found the line gone and closed the port: the controls
  // follow as after ActComCloseExecute, and the status bar says which port
  // was lost.
  void PortLost(const download::TSessionEvent& lost);
  void LinkTested(const download::TSessionEvent& tested);

  // What the next open asks for, and how the last one went.
  std::int32_t BaudRate() const { return FModel.BaudRate(); }
  std::int32_t SendDelay() const { return FSendDelay; }
  const serial::TOpenReport& LastOpen() const { return FLastOpen; }
  const std::string& PortName() const { return FPortName; }
  // An open, a close or a link test is under way: its answer has not come
  // yet.
  bool Waiting() const { return FOpening || FTesting || FClosesAsked > 0; }

 private:
  void Tell(const QString& title, const QString& text, TMsgIcon icon, const QString& reason = {});
  void Open(const std::string& name, bool tellFailure);
  void Close();
  void ShowClosed();
  void ShowInfo(const QString& text);

  TFrmMainUi& FUi;
  const TWindowModel& FModel;
  download::TBoardSession& FSession;
  TDialogs& FDialogs;
  TState& FState;
  std::function<void(TState)> FSetState;
  TPortLister FPorts;
  std::string FPortName;
  std::int32_t FSendDelay = download::kSendDelayMs;
  // The open under way was asked for by the action, which tells a failure
  // in a box; a choice in the combo box only in the status bar.
  bool FTellOpenFailure = false;
  serial::TOpenReport FLastOpen;
  bool FOpening = false;
  int FClosesAsked = 0;
  bool FTesting = false;
};

}  // namespace lcdpic::window
