#include "download/download_run.h"

#include <cmath>
#include <optional>

#include "pictures/file_info.h"
#include "protocol/send_img_cmd.h"
#include "serial/comm_device.h"

namespace lcdpic::download {

namespace {

// Resets every row's progress; true when any row is ticked. Only the tick
// counts here: the kind of entry is looked at in the loop.
bool ResetProgressAndNoteTicks(TDownloadHost& host) {
  bool anyTicked = false;
  for (int row = 0; row < host.RowCount(); ++row) {
    host.SetProgress(row, 0);
    if (host.IsTicked(row)) anyTicked = true;
  }
  return anyTicked;
}

bool IsPictureRow(const TDownloadHost& host, int row) {
  const pictures::TFileInfo* entry = host.Entry(row);
  return entry != nullptr && pictures::IsPicture(*entry);
}

// The loop over the rows with one command; the row in hand is kept until
// its picture went out or the host gave it up.
class TRowLoop {
 public:
  TRowLoop(serial::TCommDevice& device, TDownloadHost& host, const TRunSettings& settings)
      : FHost(host), FCommand(device) {
    FCommand.FWaitBack = settings.WaitBack;
    FCommand.FSendLen = settings.SendLen;
    FCommand.FAckLimitMs = settings.AckLimitMs;
    FCommand.FOnProgress = [this](std::int32_t sent, std::int32_t total) { OnProgress(sent, total); };
  }

  TRunResult Run() {
    int attempt = 1;
    for (FRow = 0; FRow < FHost.RowCount();) {
      if (!FHost.IsTicked(FRow) || !IsPictureRow(FHost, FRow)) {
        ++FRow;
        continue;
      }
      const auto& picture = static_cast<const pictures::TImgFile&>(*FHost.Entry(FRow));
      if (SendPicture(picture, attempt)) {
        if (!FHost.Sending()) return TRunResult::Stopped;
        FHost.PictureDone(FRow);
        FHost.Pause();
        // Only a host whose pause can be interrupted (the command line's
        // Ctrl-C) gets here; the window's pause processes nothing.
        if (!FHost.Sending()) return TRunResult::Stopped;
        ++FRow;
        attempt = 1;
      } else if (FHost.AskRetry(FRow, picture, FCommand.Failure())) {
        ++attempt;
      } else {
        return TRunResult::Cancelled;
      }
    }
    return TRunResult::Finished;
  }

 private:
  bool SendPicture(const pictures::TImgFile& picture, int attempt) {
    FHost.Focus(FRow);
    FCommand.FFileInfo = &picture;
    FCommand.FImgIndex = static_cast<std::uint8_t>(FHost.Number(FRow) & 0xFF);
    FHost.SetProgress(FRow, 0);
    FHost.PictureStarting(FRow, attempt);
    return FCommand.Execute();
  }

  void OnProgress(std::int32_t sent, std::int32_t total) {
    if (total != 0) FHost.SetProgress(FRow, ProgressPercent(sent, total));
    FHost.Progress(FRow, sent, total);
  }

  TDownloadHost& FHost;
  protocol::TSendImgCmd FCommand;
  int FRow = 0;
};

}  // namespace

TRunResult DownloadRun(serial::TCommDevice& device, TDownloadHost& host, const TRunSettings& settings) {
  if (!settings.PortOpen) return TRunResult::PortClosed;
  if (!settings.LinkTested) return TRunResult::NotTested;
  if (!ResetProgressAndNoteTicks(host)) return TRunResult::NothingTicked;
  host.SetSending(true);
  TRunResult result;
  try {
    TRowLoop loop(device, host, settings);
    result = loop.Run();
  } catch (...) {
    // A host that throws (a file error shown by the window) must not leave
    // the window in its sending state.
    host.SetSending(false);
    throw;
  }
  host.SetSending(false);
  return result;
}

int ProgressPercent(std::int32_t sent, std::int32_t total) {
  if (total == 0) return 100;
  // The product wraps as a 32-bit integer would.
  const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(sent) * 100u);
  return static_cast<int>(std::ceil(static_cast<double>(product) / total));
}

}  // namespace lcdpic::download
