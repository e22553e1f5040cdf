// TFrmMain: the tool's only window. It owns a board session for its whole
// life (the port, the link test and the download run on the session's
// thread, see session_bridge.h) and records what it is doing in the state word FState; every change of
// that word goes through SetState, which re-derives the enabling of all
// actions and controls (RefreshControls). The picture list, the port controls
// and the dialogs are parts of their own; the window binds them together.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "window/frm_main_layout.h"
#include "window/lcd_size_controls.h"
#include "window/list_file_actions.h"
#include "window/picture_list.h"
#include "window/port_controls.h"
#include "window/send_controls.h"
#include "window/state_flags.h"
#include "window/window_model.h"

namespace lcdpic::window {

class TDialogs;
class TSessionBridge;

// The caption of the window and of the boxes that show an unexpected error.
QString ApplicationTitle();

class TFrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the whole start-up. `dialogs` answers every message box and file
  // dialog and must outlive the window; null means Qt's own dialogs, and
  // then the window remembers its settings between runs. `ports` lists the
  // ports offered; empty means the machine's port list. `limits` are the
  // session's (tests shorten them).
  explicit TFrmMain(TDialogs* dialogs = nullptr, TPortLister ports = {},
                    download::TSessionLimits limits = {}, QWidget* parent = nullptr);
  ~TFrmMain() override;

  TState State() const { return FState; }
  // Stores the word and refreshes every control, also when it did not change.
  void SetState(TState state);
  void RefreshControls();
  // The stop action's own rule, outside the enabling table.
  void ActSendStopUpdate();

  // Runs one handler. An error it raises ends the handler and its text is
  // shown in a message box; the window stays usable and FState keeps what the
  // handler had set before the error.
  void RunHandler(const std::function<void()>& handler);

  void CbbLcdSizeChange();

  // Restores what the last run remembered (port, baud rate, resolution,
  // checking box, folder, geometry, column widths) and saves it again when
  // the window closes.
  void RememberSettings();

  const TFrmMainUi& Ui() const { return FUi; }
  // The panel and baud rate chosen, as values.
  TWindowModel& Model() { return FModel; }
  const TWindowModel& Model() const { return FModel; }
  TPortControls& PortControls() { return *FPortControls; }
  TPictureList& PictureList() { return *FPictureList; }
  TSendControls& SendControls() { return *FSendControls; }
  TListFileActions& ListFileActions() { return *FListFileActions; }
  const TListFileActions& ListFileActions() const { return *FListFileActions; }
  // From the send until the session says the run has ended.
  bool Running() const { return FSendControls->Running(); }
  // The session has answered everything the window asked of it (an open,
  // a link test, a run).
  bool Idle() const { return !Running() && !FPortControls->Waiting(); }

 protected:
  // Closing during a download run asks first: by default the picture in
  // hand goes out whole and the run ends there; stopped either way, the
  // window closes once the session says the run has ended, so its rows
  // show how it ended. A list changed since it was last saved or opened is offered
  // for saving first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void StartUp(TPortLister ports, download::TSessionLimits limits);
  void OnSessionEvent(const download::TSessionEvent& event);
  void RunEnded();
  void PlaceOnDesktop();
  void ConnectHandlers();
  // True when the window may close: the list is unchanged, saved now, or
  // the operator chose not to save it.
  bool AskToSaveChangedList();
  void SaveSettings();
  void AskToStopAndClose();
  // Connects a control's signal to a handler that runs under RunHandler.
  template <typename Sender, typename Signal>
  void Bind(Sender* sender, Signal signal, std::function<void()> handler);

  std::unique_ptr<TDialogs> FOwnDialogs;
  TDialogs* FDialogs;
  TFrmMainUi FUi;
  TWindowModel FModel;
  TState FState = 0;
  // Ended first when the window goes: no event reaches the parts below
  // once they are gone.
  std::unique_ptr<TSessionBridge> FSession;
  std::unique_ptr<TPortControls> FPortControls;
  bool FCloseAfterRun = false;
  bool FRememberSettings = false;
  bool FCloseQuestionOpen = false;
  std::unique_ptr<TPictureList> FPictureList;
  std::unique_ptr<TLcdSizeControls> FLcdSizeControls;
  std::unique_ptr<TListFileActions> FListFileActions;
  std::unique_ptr<TSendControls> FSendControls;
};

}  // namespace lcdpic::window
