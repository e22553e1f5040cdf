// The download run in the window: the send action (ActSendFile) drives the
// shared download run with the window as its host, which shows progress in
// the rows' cells, asks the retry-or-cancel question and pauses between
// pictures; the stop action (ActSendStop) clears sfSending and stops the
// device. A guard stays set for the whole run (see run_guard.h).
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/constants.h"
#include "window/dialogs.h"
#include "window/run_guard.h"
#include "window/state_flags.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::window {

struct TFrmMainUi;
class TPictureList;

// The pause after each picture; the window processes nothing meanwhile.
inline constexpr std::uint32_t kPicturePauseMs = 1000;

class TSendControls {
 public:
  // `guard` is held for the whole of each run.
  TSendControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs,
                TPictureList& pictures, const TState& state, std::function<void(TState)> setState,
                TRunGuard& guard);

  void ActSendFileExecute();
  void ActSendStopExecute();
  // Ends the run once the picture in hand is through (sent whole, or
  // failed without a retry), as the stop action would, but without cutting
  // the picture short.
  void StopAfterPicture();

  // The tool's limits for a run; tests shorten them.
  std::uint32_t FPauseMs = kPicturePauseMs;
  std::uint32_t FAckLimitMs = protocol::kAckTimeoutMs;

 private:
  friend class TWindowDownloadHost;
  void Tell(const QString& title, const QString& text);
  void ShowInfo(const QString& text);

  TFrmMainUi& FUi;
  serial::TCommDevice& FDevice;
  TDialogs& FDialogs;
  TPictureList& FPictures;
  const TState& FState;
  std::function<void(TState)> FSetState;
  TRunGuard& FGuard;
  bool FStopAfterPicture = false;
};

}  // namespace lcdpic::window
