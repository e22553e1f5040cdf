#include "window/send_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <cmath>

#include "download/download_run.h"
#include "download/transfer_pace.h"
#include "pictures/file_info.h"
#include "platform/process_messages.h"
#include "platform/ticks.h"
#include "serial/comm_device.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/frm_main_layout.h"
#include "window/picture_list.h"
#include "window/failure_text.h"
#include "window/run_status.h"

namespace lcdpic::window {

namespace {

QString RetryQuestion(const pictures::TImgFile& picture) {
  return QStringLiteral("图片") + PathText(picture.FFileName) +
         QStringLiteral("图片下载过程中出现问题，") + QStringLiteral("\r\r\n") +
         QStringLiteral("请复位下载板后按\"确定\"按钮从该幅图片重新开始继续下载，") +
         QStringLiteral("\r\r\n") + QStringLiteral("接\"取消\"按钮取消整个下载,请确认!");
}

}  // namespace

// The window as the run's host: rows are the list's rows, ticks and numbers
// its cells, sending is sfSending. It also keeps the tally the status bar
// shows for the whole run, and marks a row whose picture did not go out.
class TWindowDownloadHost final : public download::TDownloadHost {
 public:
  explicit TWindowDownloadHost(TSendControls& owner)
      : FOwner(owner), FList(*owner.FUi.ctlFileList) {}

  int RowCount() const override { return FList.RowCount(); }
  // A picture of another size than the panel chosen now never goes out,
  // ticked again or not.
  bool IsTicked(int row) const override {
    return FList.CellBool(row, FOwner.FPictures.CheckColumn()) && FOwner.FPictures.FitsLcdSize(row);
  }
  const pictures::TFileInfo* Entry(int row) const override { return RowEntry(FList, row); }
  std::int32_t Number(int row) const override {
    return FList.CellInt(row, FOwner.FPictures.NumberColumn());
  }
  void SetSending(bool on) override {
    if (on) StartTally();
    FOwner.FSetState(on ? TState(FOwner.FState | sfSending) : TState(FOwner.FState & ~sfSending));
  }
  bool Sending() const override { return FOwner.FState & sfSending; }
  void Focus(int row) override { FList.SetFocusedRow(row); }
  void SetProgress(int row, int percent) override {
    FList.SetCellInt(row, FOwner.FPictures.ProgressColumn(), percent);
    // A cell set back to 0 starts over: no speed yet, no earlier ending.
    if (percent == 0) {
      FList.Model().SetProgressNote(row, {});
      FList.Model().SetProgressOutcome(row, TProgressOutcome::None);
    }
  }
  void PictureStarting(int row, int) override {
    FPace.Restart(TClock::now());
    FStatus.PictureStarting(row);
    FOwner.ShowInfo(FStatus.ProgressText());
  }
  // The run has set the row's percentage (SendProgress's ceiling rule); the
  // speed so far goes beside it, and the window processes its messages, so
  // the stop action can come in.
  void Progress(int row, std::int32_t sent, std::int32_t) override {
    const double rate = FPace.BytesPerSecond(sent, TClock::now());
    FList.Model().SetProgressNote(row, QString::fromStdString(download::RateText(rate)));
    FStatus.Progress(sent, rate);
    FOwner.ShowInfo(FStatus.ProgressText());
    platform::ProcessMessages();
  }
  void PictureDone(int) override { FStatus.PictureDone(); }
  // A retry on a port that is gone can never succeed: the run ends without
  // the question, the row says why.
  bool AskRetry(int row, const pictures::TImgFile& picture, const protocol::TFailure& failure) override {
    if (FOwner.FDevice.LineLost()) {
      FPortLost = true;
      EndRow(row, TProgressOutcome::Failed, PortLostReason());
      return false;
    }
    const QString why = FailureReason(failure);
    const bool again = FOwner.FDialogs.ShowMessage({QStringLiteral("出错"), RetryQuestion(picture),
                                                    TMsgIcon::Question, TMsgButtons::OkCancel, why}) !=
                       TMsgAnswer::Cancel;
    if (!again) EndRow(row, TProgressOutcome::Failed, why);
    return again;
  }
  void Pause() override { platform::Sleep(FOwner.FPauseMs); }

  // After the run: a picture still in hand was stopped; the status bar sums
  // the run up (after the notice of a lost port, which it keeps).
  void Finish(download::TRunResult result) {
    if (result == download::TRunResult::Stopped && FStatus.RowInHand() >= 0) {
      EndRow(FStatus.RowInHand(), TProgressOutcome::Stopped, {});
    }
    const QString summary = FStatus.SummaryText(TClock::now());
    FOwner.ShowInfo(FPortLost ? PortLostReason() + QStringLiteral("；") + summary : summary);
  }

 private:
  using TClock = download::TTransferPace::TClock;

  void StartTally() {
    std::vector<TRunStatus::TPlanned> planned;
    for (int row = 0; row < RowCount(); ++row) {
      const pictures::TFileInfo* entry = Entry(row);
      if (!IsTicked(row) || entry == nullptr || !pictures::IsPicture(*entry)) continue;
      planned.push_back({row, static_cast<std::int64_t>(entry->FPayload.size())});
    }
    FStatus.Start(std::move(planned), FOwner.FPauseMs / 1000.0, TClock::now());
  }

  void EndRow(int row, TProgressOutcome outcome, const QString& reason) {
    FList.Model().SetProgressNote(row, {});
    FList.Model().SetProgressOutcome(row, outcome, reason);
    if (outcome == TProgressOutcome::Stopped) {
      FStatus.PictureStopped();
    } else {
      FStatus.PictureFailed();
    }
  }

  QString PortLostReason() const {
    return LostPortStatus(QString::fromStdString(FOwner.FDevice.LastOpen().Path), FOwner.FDevice.LineError());
  }

  TSendControls& FOwner;
  TFileListWidget& FList;
  download::TTransferPace FPace;
  TRunStatus FStatus;
  bool FPortLost = false;
};

TSendControls::TSendControls(TFrmMainUi& ui, serial::TCommDevice& device, TDialogs& dialogs,
                             TPictureList& pictures, const TState& state,
                             std::function<void(TState)> setState, TRunGuard& guard)
    : FUi(ui),
      FDevice(device),
      FDialogs(dialogs),
      FPictures(pictures),
      FState(state),
      FSetState(std::move(setState)),
      FGuard(guard) {}

void TSendControls::ShowInfo(const QString& text) { FUi.rspInfo->setText(text); }

void TSendControls::Tell(const QString& title, const QString& text) {
  FDialogs.ShowMessage({title, text, TMsgIcon::Error, TMsgButtons::Ok});
}

void TSendControls::ActSendFileExecute() {
  if (FGuard.Active()) return;  // the run before has not returned yet
  TRunGuard::TScope guard(FGuard);
  download::TRunSettings settings;
  settings.PortOpen = FDevice.FPortState == serial::kPortOpen;
  settings.LinkTested = FState & sfLinkTested;
  settings.WaitBack = FUi.chkWaitBack->isChecked();
  settings.SendLen = static_cast<std::int32_t>(std::ceil(FUi.SpeSendLen->value()));
  settings.AckLimitMs = FAckLimitMs;
  // The run would refuse without the port or the link test; only a run that
  // would start asks about numbers that repeat.
  if (settings.PortOpen && settings.LinkTested && FPictures.TickedNumbersRepeat()) {
    const TMsgAnswer answer = FDialogs.ShowMessage(
        {QStringLiteral("操作确认"),
         QStringLiteral("选中的图片中有重复的序号，后发送的会覆盖下载板上先发送的。\r\n仍要发送吗？"),
         TMsgIcon::Question, TMsgButtons::YesNo});
    if (answer != TMsgAnswer::Yes) return;
  }
  TWindowDownloadHost host(*this);
  const download::TRunResult result = download::DownloadRun(FDevice, host, settings);
  switch (result) {
    case download::TRunResult::PortClosed:
      Tell(QStringLiteral("提示"), QStringLiteral("端口未连接上，不能发送文件!"));
      break;
    case download::TRunResult::NotTested:
      Tell(QStringLiteral("提示"), QStringLiteral("端口还未通信测试，不能发送文件!"));
      break;
    case download::TRunResult::NothingTicked:
      Tell(QStringLiteral("出错提示"), QStringLiteral("未选择任何图像进行上传,不能发送!"));
      break;
    case download::TRunResult::Finished:
    case download::TRunResult::Cancelled:
    case download::TRunResult::Stopped:
      host.Finish(result);
      break;
  }
}

void TSendControls::ActSendStopExecute() {
  FSetState(FState & ~sfSending);
  FDevice.StopSending();
}

}  // namespace lcdpic::window
