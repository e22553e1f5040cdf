// The command line's side of the download run: --retries answers the retry
// question, the report shows progress, --pause-ms is the pause, and Ctrl-C
// is the stop action. A picture that fails for good ends the run like the
// window's Cancel; `lcdpic send` then starts the run again over the rows
// left, so the other pictures still go out. Each picture is loaded when its
// turn comes and let go once the run is done with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "download/download_run.h"
#include "send_report.h"
#include "send_rows.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::cli {

struct THostSettings {
  int Retries = 0;
  int PauseMs = 1000;
  protocol::TLcdSize Panel{};
  pictures::TFitOptions Fit{};  // how each picture is made the panel's
  bool Checking = true;         // the board acknowledges what it gets
};

class TCliDownloadHost : public download::TDownloadHost {
 public:
  TCliDownloadHost(TSendRows& rows, TSendReport& report, serial::TCommDevice& device, THostSettings settings);

  int RowCount() const override { return FRows.Count(); }
  bool IsTicked(int row) const override { return FRows.Ticked(row); }
  // Checks the row (a list's record is read now) and loads its picture,
  // letting the one held before go first; null, after reporting why and
  // leaving the row, when it cannot go.
  const pictures::TFileInfo* Entry(int row) const override;
  std::int32_t Number(int row) const override { return FRows.Row(row)->Number; }
  void SetSending(bool on) override { FSending = on; }
  bool Sending() const override { return FSending; }
  void Focus(int) override {}
  void SetProgress(int, int) override {}
  void Progress(int row, std::int32_t sent, std::int32_t total) override;
  void PictureStarting(int row, int attempt) override;
  void PictureDone(int row) override;
  bool AskRetry(int row, const pictures::TImgFile& picture, const protocol::TFailure& failure) override;
  void Pause() override;

  // Run from every wait of the transfer: the first Ctrl-C is the stop
  // action, a second one closes the port (a writer that cannot drain, on a
  // board that stopped reading, only ends then).
  void HandleInterrupts();

  int Sent() const { return FSent; }
  int Failed() const { return FFailed + FLoadFailed; }
  // Pictures still to go whose turn never came.
  int NotTried() const;
  // The summary so far, `refused` files added to the failed.
  TSendSummary Summary(int refused, bool interrupted) const;
  // The line went away during a picture; the run cannot go on.
  bool PortLost() const { return FPortLost; }

 private:
  TPictureJob Job(int row) const;
  void Release() const;

  TSendRows& FRows;
  TSendReport& FReport;
  serial::TCommDevice& FDevice;
  THostSettings FSettings;
  bool FSending = false;
  bool FStopped = false;
  bool FClosed = false;
  bool FPortLost = false;
  int FAttempt = 1;
  int FSent = 0;
  int FFailed = 0;
  std::vector<bool> FStarted;  // per row: its picture went out at least once
  // The one picture held: the row whose turn it is.
  mutable int FLoadedRow = -1;
  mutable std::unique_ptr<pictures::TFileInfo> FLoaded;
  mutable int FLoadFailed = 0;
};

}  // namespace lcdpic::cli
