#include "send_host.h"

#include "interrupts.h"
#include "platform/ticks.h"
#include "serial/comm_device.h"

namespace lcdpic::cli {

namespace {

constexpr std::uint32_t kPauseStepMs = 10;

}  // namespace

TCliDownloadHost::TCliDownloadHost(TSendRows& rows, TSendReport& report, serial::TCommDevice& device,
                                   THostSettings settings)
    : FRows(rows), FReport(report), FDevice(device), FSettings(settings),
      FStarted(static_cast<std::size_t>(rows.Count()), false) {}

TPictureJob TCliDownloadHost::Job(int row) const {
  const TSendRow& r = *FRows.Row(row);
  // The board gets the number's low 8 bits; the report names what it gets.
  return {r.Path, r.Number & 0xFF, r.PayloadBytes};
}

const pictures::TFileInfo* TCliDownloadHost::Entry(int row) const {
  if (row == FLoadedRow) return FLoaded.get();
  Release();
  const TSendRow* checked = FRows.Row(row);
  if (checked == nullptr) {
    FRows.Untick(row);
    return nullptr;
  }
  std::string refusal;
  FLoaded = LoadSendPicture(*checked, FSettings.Panel, refusal, FSettings.Fit);
  if (!FLoaded) {
    FReport.Refused(checked->Path, refusal);
    FRows.Untick(row);
    ++FLoadFailed;
    return nullptr;
  }
  FLoadedRow = row;
  return FLoaded.get();
}

void TCliDownloadHost::Release() const {
  FLoaded.reset();
  FLoadedRow = -1;
}

void TCliDownloadHost::Progress(int row, std::int32_t sent, std::int32_t total) {
  FReport.Progress(Job(row), sent, total);
}

void TCliDownloadHost::PictureStarting(int row, int attempt) {
  FAttempt = attempt;
  FStarted[static_cast<std::size_t>(row)] = true;
  FReport.Start(Job(row), attempt);
}

void TCliDownloadHost::PictureDone(int row) {
  FReport.Done(Job(row), FSettings.Checking);
  FRows.Untick(row);
  ++FSent;
  Release();
}

bool TCliDownloadHost::AskRetry(int row, const pictures::TImgFile&, const protocol::TFailure& failure) {
  // A picture cut short by Ctrl-C is neither retried nor counted as failed.
  if (Interrupted()) return false;
  // Nothing more can go out on a line that went away: the run ends here.
  if (FDevice.LineLost()) {
    FPortLost = true;
    FReport.Failed(Job(row), FAttempt, false, failure);
    ++FFailed;
    return false;
  }
  const bool again = FAttempt <= FSettings.Retries;
  FReport.Failed(Job(row), FAttempt, again, failure);
  if (!again) {
    FRows.Untick(row);
    ++FFailed;
    Release();
  }
  return again;
}

int TCliDownloadHost::NotTried() const {
  int count = 0;
  for (int row = 0; row < FRows.Count(); ++row) {
    if (FRows.Ticked(row) && !FStarted[static_cast<std::size_t>(row)]) ++count;
  }
  return count;
}

TSendSummary TCliDownloadHost::Summary(int refused, bool interrupted) const {
  TSendSummary summary;
  summary.Sent = FSent;
  summary.Failed = refused + Failed();
  summary.NotTried = NotTried();
  summary.Unconfirmed = FSettings.Checking ? 0 : FSent;
  summary.Interrupted = interrupted;
  return summary;
}

void TCliDownloadHost::Pause() {
  const std::uint32_t start = platform::GetTickCount();
  const auto limit = static_cast<std::uint32_t>(FSettings.PauseMs);
  while (!Interrupted() && platform::TickDiff(platform::GetTickCount(), start) < limit) {
    platform::Sleep(kPauseStepMs);
  }
  HandleInterrupts();
}

void TCliDownloadHost::HandleInterrupts() {
  const int count = InterruptCount();
  if (count >= 1 && !FStopped) {
    FStopped = true;
    FSending = false;
    FDevice.StopSending();
  }
  if (count >= 2 && !FClosed) {
    FClosed = true;
    FDevice.ClosePort();
  }
}

}  // namespace lcdpic::cli
