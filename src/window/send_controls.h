// The download run in the window: the send action (ActSendFile) checks the
// port, the link test and the ticks, hands the board session a snapshot of
// the rows and shows the run's events as they come: progress in the rows'
// cells, the retry-or-cancel question, the tally in the status bar. The
// stop action (ActSendStop) clears sfSending and stops the session's run;
// the run is the window's until the session says it has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/board_session.h"
#include "protocol/constants.h"
#include "window/dialogs.h"
#include "window/state_flags.h"

namespace lcdpic::window {

struct TFrmMainUi;
class TPictureList;
class TWindowModel;
class TWindowRun;

class TSendControls {
 public:
  // A run goes to the panel `model` holds when it starts.
  TSendControls(TFrmMainUi& ui, const TWindowModel& model, download::TBoardSession& session, TDialogs& dialogs,
                TPictureList& pictures, const TState& state, std::function<void(TState)> setState);
  ~TSendControls();

  void ActSendFileExecute();
  void ActSendStopExecute();
  // Ends the run once the picture in hand is through (sent whole, or
  // failed without a retry), as the stop action would, but without cutting
  // the picture short.
  void StopAfterPicture();

  // An event of the session's run, on the window's thread.
  void OnRunEvent(const download::TSessionEvent& event);
  // From the send until the session says the run has ended (after a stop
  // too, while the picture in hand finishes).
  bool Running() const { return FRun != nullptr; }
  // Called once a run has ended and the window shows its summary.
  std::function<void()> OnRunEnded;

  // The tool's limits for a run; tests shorten them.
  std::uint32_t FPauseMs = download::kPicturePauseMs;
  std::uint32_t FAckLimitMs = protocol::kAckTimeoutMs;

 private:
  friend class TWindowRun;
  void Tell(const QString& title, const QString& text);
  void ShowInfo(const QString& text);
  void EndRun();

  TFrmMainUi& FUi;
  const TWindowModel& FModel;
  download::TBoardSession& FSession;
  TDialogs& FDialogs;
  TPictureList& FPictures;
  const TState& FState;
  std::function<void(TState)> FSetState;
  std::unique_ptr<TWindowRun> FRun;
};

}  // namespace lcdpic::window
