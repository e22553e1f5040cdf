#include "window/send_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QComboBox>
#include <cmath>
#include <optional>

#include "download/download_run.h"
#include "download/picture_at_turn.h"
#include "download/picture_rules.h"
#include "download/transfer_pace.h"
#include "pictures/file_info.h"
#include "pictures/size_text.h"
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

// Why the row's file did not go out at its turn, in the window's words with
// the loader's own reason after them.
QString TurnRefusalText(const download::TTurnLoad& load, const QString& panel) {
  switch (load.Refusal) {
    case download::TTurnRefusal::NotAPicture:
      return QStringLiteral("文件已不是图片，未发送");
    case download::TTurnRefusal::OtherSize:
      return QStringLiteral("图片大小已变为 %1，与所选液晶分辨率 %2 不一致，未发送")
          .arg(QString::fromStdString(pictures::PixelSizeText(load.Size.Width, load.Size.Height)), panel);
    case download::TTurnRefusal::Unreadable:
    case download::TTurnRefusal::None:
      break;
  }
  return QStringLiteral("发送时无法读取文件：") + QString::fromStdString(load.Reason);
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
  // The row's picture, loaded now as its file is (see picture_at_turn.h);
  // the one loaded before goes first. A file that changed since its row
  // was made updates the row; one that cannot go fails its row with the
  // reason, and the run goes on with the next row.
  const pictures::TFileInfo* Entry(int row) const override {
    if (row == FLoadedRow) return FLoaded.get();
    Release();
    const TFileNode* node = RowNode(FList, row);
    if (node == nullptr || !node->FFacts.IsPicture) return nullptr;
    return Load(row, *node);
  }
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
    // A row sent by an earlier run and not ticked again keeps saying so.
    const bool sentBefore = FList.Model().ProgressOutcome(row) == TProgressOutcome::Sent && !IsTicked(row);
    if (percent == 0 && sentBefore) return;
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
  // The row is done with: it says so and is unticked, so the next run
  // sends the rest (Ctrl+Z ticks the run's rows again).
  void PictureDone(int row) override {
    FStatus.PictureDone();
    FList.Model().SetProgressOutcome(row, TProgressOutcome::Sent);
    FList.SetCellBool(row, FOwner.FPictures.CheckColumn(), false);
    FSentRows.push_back(FList.Row(row).Id);
    Release();
    // Nothing of a picture is left to cut: clearing sfSending ends the run.
    if (FOwner.FStopAfterPicture) SetSending(false);
  }
  // A retry on a port that is gone can never succeed: the run ends without
  // the question, the row says why.
  bool AskRetry(int row, const pictures::TImgFile& picture, const protocol::TFailure& failure) override {
    if (FOwner.FDevice.LineLost()) {
      FPortLost = true;
      EndRow(row, TProgressOutcome::Failed, PortLostReason());
      return false;
    }
    const QString why = FailureReason(failure);
    // The operator has asked to close once this picture is through.
    if (FOwner.FStopAfterPicture) {
      EndRow(row, TProgressOutcome::Failed, why);
      return false;
    }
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
    Release();
    if (result == download::TRunResult::Stopped && FStatus.RowInHand() >= 0) {
      EndRow(FStatus.RowInHand(), TProgressOutcome::Stopped, {});
    }
    FOwner.FPictures.KeepUntickedForUndo(FSentRows);
    QString summary = FStatus.SummaryText(TClock::now());
    const int left = PicturesLeft();
    if (FStatus.Done() > 0 && left > 0) {
      summary += QStringLiteral("；已发送 %1 张，剩余 %2 张，按 F5 发送剩余图片").arg(FStatus.Done()).arg(left);
    }
    FOwner.ShowInfo(FPortLost ? PortLostReason() + QStringLiteral("；") + summary : summary);
  }

  // Whatever ends the run, the picture in hand is let go.
  ~TWindowDownloadHost() override { Release(); }

 private:
  using TClock = download::TTransferPace::TClock;

  // Planned from the rows' facts: the pictures are not loaded yet.
  void StartTally() {
    std::vector<TRunStatus::TPlanned> planned;
    for (int row = 0; row < RowCount(); ++row) {
      if (IsPictureToSend(row)) {
        const pictures::TPictureSize size = RowNode(FList, row)->FFacts.Size;
        planned.push_back({row, std::int64_t(size.Width) * size.Height * protocol::kBytesPerPixel});
      }
    }
    FStatus.Start(std::move(planned), FOwner.FPauseMs / 1000.0, TClock::now());
  }

  bool IsPictureToSend(int row) const {
    const TFileNode* node = RowNode(FList, row);
    return IsTicked(row) && node != nullptr && node->FFacts.IsPicture;
  }

  int PicturesLeft() const {
    int left = 0;
    for (int row = 0; row < RowCount(); ++row) left += IsPictureToSend(row) ? 1 : 0;
    return left;
  }

  const pictures::TFileInfo* Load(int row, const TFileNode& node) const {
    const QString panelText = FOwner.FUi.cbbLcdSize->currentText();
    const std::optional<protocol::TLcdSize> panel = download::PanelOfItemText(panelText.toStdString());
    download::TTurnLoad load = download::LoadPictureAtTurn(node.FFileName, panel.value_or(protocol::TLcdSize{}));
    FollowFile(row, node, load);
    if (!load.Entry) {
      const QString why = TurnRefusalText(load, panelText);
      FList.Model().SetProgressNote(row, {});
      FList.Model().SetProgressOutcome(row, TProgressOutcome::Failed, why);
      FStatus.PictureRefused();
      FOwner.ShowInfo(QStringLiteral("第 %1 行：").arg(row + 1) + why);
      return nullptr;
    }
    load.Entry->FNode = node.Id;
    FLoaded = std::move(load.Entry);
    FLoadedRow = row;
    FOwner.FPictures.SetPictureInHand(node.Id, dynamic_cast<const pictures::TImgFile*>(FLoaded.get()));
    // Focusing a row that has the focus already shows nothing new.
    if (FList.FocusedRow() == row) FOwner.FPictures.RefreshPreview();
    return FLoaded.get();
  }

  // A file changed since its row was made: the row shows it as it is now.
  void FollowFile(int row, const TFileNode& node, const download::TTurnLoad& load) const {
    const download::TFileStamp stamp = download::StampOf(node.FFileName);
    if (stamp == node.FFacts.Stamp && load.Refusal == download::TTurnRefusal::None) return;
    try {
      const download::TFileFacts now = load.Entry ? download::FactsOf(*load.Entry, stamp)
                                                  : download::ReadFileFacts(node.FFileName);
      if (!(now == node.FFacts)) FOwner.FPictures.FollowFileChange(row, now);
    } catch (const pictures::LoadError&) {
      // Gone or unreadable: the row keeps what it last showed, the reason
      // goes beside its progress.
    }
  }

  void Release() const {
    FOwner.FPictures.SetPictureInHand(pictures::TRowId::None, nullptr);
    FLoaded.reset();
    FLoadedRow = -1;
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
  // Entry() is a question to the run, but loading a row's picture fails
  // or updates the row and counts in the tally.
  mutable TRunStatus FStatus;
  bool FPortLost = false;
  std::vector<pictures::TRowId> FSentRows;
  // The one picture held: the row whose turn it is.
  mutable int FLoadedRow = -1;
  mutable std::unique_ptr<pictures::TFileInfo> FLoaded;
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
  settings.PortOpen = FDevice.PortOpen();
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
  FStopAfterPicture = false;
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
      Tell(kErrorPromptTitle, QStringLiteral("未选择任何图像进行上传,不能发送!"));
      break;
    case download::TRunResult::Finished:
    case download::TRunResult::Cancelled:
    case download::TRunResult::Stopped:
      host.Finish(result);
      break;
  }
}

void TSendControls::StopAfterPicture() { FStopAfterPicture = true; }

void TSendControls::ActSendStopExecute() {
  FSetState(FState & ~sfSending);
  FDevice.StopSending();
}

}  // namespace lcdpic::window
