#include "window/send_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <optional>

#include "download/picture_at_turn.h"
#include "download/picture_rules.h"
#include "download/transfer_pace.h"
#include "pictures/file_info.h"
#include "pictures/size_text.h"
#include "serial/comm_device.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/frm_main_layout.h"
#include "window/picture_list.h"
#include "window/failure_text.h"
#include "window/run_status.h"
#include "window/window_model.h"

namespace lcdpic::window {

namespace {

QString RetryQuestion(const std::string& fileName) {
  return QStringLiteral("图片") + PathText(fileName) +
         QStringLiteral("图片下载过程中出现问题，") + QStringLiteral("\r\r\n") +
         QStringLiteral("请复位下载板后按\"确定\"按钮从该幅图片重新开始继续下载，") +
         QStringLiteral("\r\r\n") + QStringLiteral("接\"取消\"按钮取消整个下载,请确认!");
}

// Why the row's file did not go out at its turn, in the window's words with
// the loader's own reason after them.
QString TurnRefusalText(const download::TSessionEvent& load, const QString& panel) {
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

// One run on the window's side: the snapshot's rows (by their handles, so a
// row moved or deleted while a stopped run finishes is never mistaken for
// another), the tally the status bar shows, the picture in hand for the
// preview, and the operator's edits of the run's rows passed on to the
// session.
class TWindowRun {
 public:
  explicit TWindowRun(TSendControls& owner) : FOwner(owner), FList(*owner.FUi.LstFiles) {}
  ~TWindowRun() {
    QObject::disconnect(FEdits);
    Release();
  }
  TWindowRun(const TWindowRun&) = delete;
  TWindowRun& operator=(const TWindowRun&) = delete;

  // Every row's progress back to 0; true when any row is ticked. Only the
  // tick counts here: the kind of entry is looked at at the row's turn.
  bool ResetProgressAndNoteTicks() {
    bool anyTicked = false;
    for (int row = 0; row < FList.RowCount(); ++row) {
      SetProgress(row, 0);
      if (IsTicked(row)) anyTicked = true;
    }
    return anyTicked;
  }

  // The rows as they are now go to the session; from here on the window
  // tells it of every number or tick the operator changes.
  void Start() {
    std::vector<download::TRunRow> rows;
    for (int row = 0; row < FList.RowCount(); ++row) {
      FRowIds.push_back(FList.Row(row).Id);
      rows.push_back(SnapshotRow(row));
    }
    StartTally();
    download::TRunRequest request;
    request.Rows = std::make_shared<download::TRunRowList>(std::move(rows));
    request.Panel = FOwner.FModel.PanelSize().value_or(protocol::TLcdSize{});
    request.LinkTested = FOwner.FState & sfLinkTested;
    request.WaitBack = FOwner.FUi.ChkWaitBack->isChecked();
    request.PacketBytes = static_cast<std::int32_t>(std::ceil(FOwner.FUi.SpePacketSize->value()));
    request.AckLimitMs = FOwner.FAckLimitMs;
    request.PauseMs = FOwner.FPauseMs;
    FEdits = QObject::connect(&FList.Model(), &QAbstractItemModel::dataChanged, &FList,
                              [this](const QModelIndex& from, const QModelIndex& to) { PassOnEdits(from, to); });
    FOwner.FSession.StartRun(std::move(request));
  }

  void OnEvent(const download::TSessionEvent& event) {
    const int row = event.Row >= 0 ? WindowRow(event.Row) : -1;
    using Kind = download::TSessionEventKind;
    switch (event.Kind) {
      case Kind::Percent:
        if (row >= 0) SetProgress(row, event.Percent);
        break;
      case Kind::PictureStarting:
        PictureStarting(event, row);
        break;
      case Kind::Progress:
        Progress(event, row);
        break;
      case Kind::PictureDone:
        PictureDone(row);
        break;
      case Kind::RowFacts:
        if (row >= 0 && event.Facts) FOwner.FPictures.FollowFileChange(row, *event.Facts);
        break;
      case Kind::RowRefused:
        RowRefused(event, row);
        break;
      case Kind::Question:
        Ask(event);
        break;
      case Kind::PictureFailed:
        if (event.PortLost) {
          FPortLost = true;
          FLostText = LostPortStatus(QString::fromStdString(event.Open.Path), event.Cause);
        }
        EndRow(row, TProgressOutcome::Failed, event.PortLost ? FLostText : FailureReason(event.Failure));
        break;
      default:
        break;
    }
  }

  // After the run: a picture still in hand was stopped; the status bar sums
  // the run up (after the notice of a lost port, which it keeps).
  void Finish(download::TRunResult result) {
    Release();
    if (result == download::TRunResult::Stopped && FStatus.RowInHand() >= 0) {
      EndRow(WindowRow(FStatus.RowInHand()), TProgressOutcome::Stopped, {});
    }
    FOwner.FPictures.KeepUntickedForUndo(FSentRows);
    QString summary = FStatus.SummaryText(TClock::now());
    const int left = PicturesLeft();
    if (FStatus.Done() > 0 && left > 0) {
      summary += QStringLiteral("；已发送 %1 张，剩余 %2 张，按 F5 发送剩余图片").arg(FStatus.Done()).arg(left);
    }
    FOwner.ShowInfo(FPortLost ? FLostText + QStringLiteral("；") + summary : summary);
  }

 private:
  using TClock = download::TTransferPace::TClock;

  // A picture of another size than the panel chosen now never goes out,
  // ticked again or not.
  bool IsTicked(int row) const {
    return FList.Ticked(row) && FOwner.FPictures.FitsLcdSize(row);
  }

  download::TRunRow SnapshotRow(int row) const {
    download::TRunRow snapshot;
    snapshot.Number = FList.Number(row);
    snapshot.Ticked = IsTicked(row);
    if (const TFileNode* node = RowNode(FList, row)) {
      snapshot.Path = node->FFileName;
      snapshot.Facts = node->FFacts;
    } else {
      snapshot.Ticked = false;
    }
    return snapshot;
  }

  // The window's row of the snapshot's `index`; -1 once it is gone.
  int WindowRow(int index) const {
    if (index < 0 || index >= static_cast<int>(FRowIds.size())) return -1;
    return FList.IndexOf(FRowIds[static_cast<std::size_t>(index)]);
  }

  int SnapshotIndex(int row) const {
    const auto found = std::find(FRowIds.begin(), FRowIds.end(), FList.Row(row).Id);
    return found == FRowIds.end() ? -1 : static_cast<int>(found - FRowIds.begin());
  }

  // A number edited or a tick changed while the run goes on counts from the
  // row's turn on, as it would have when the run read the rows itself.
  void PassOnEdits(const QModelIndex& from, const QModelIndex& to) {
    const bool touched = (from.column() <= kColCheck && kColCheck <= to.column()) ||
                         (from.column() <= kColNumber && kColNumber <= to.column());
    if (!touched) return;
    for (int row = from.row(); row <= to.row() && row < FList.RowCount(); ++row) {
      const int index = SnapshotIndex(row);
      if (index >= 0) FOwner.FSession.ChangeRow(index, FList.Number(row), IsTicked(row));
    }
  }

  void SetProgress(int row, int percent) {
    // A row sent by an earlier run and not ticked again keeps saying so.
    const bool sentBefore = FList.Model().ProgressOutcome(row) == TProgressOutcome::Sent && !IsTicked(row);
    if (percent == 0 && sentBefore) return;
    FList.SetPercent(row, percent);
    // A cell set back to 0 starts over: no speed yet, no earlier ending.
    if (percent == 0) {
      FList.Model().SetProgressNote(row, {});
      FList.Model().SetProgressOutcome(row, TProgressOutcome::None);
    }
  }

  // The run focuses the row it sends, and the preview shows the picture as
  // it goes out.
  void PictureStarting(const download::TSessionEvent& event, int row) {
    if (row >= 0) {
      FInHand = event.Picture;
      FOwner.FPictures.SetPictureInHand(FRowIds[static_cast<std::size_t>(event.Row)],
                                        dynamic_cast<const pictures::TImgFile*>(FInHand.get()));
      // Focusing a row that has the focus already shows nothing new.
      if (FList.FocusedRow() == row) FOwner.FPictures.RefreshPreview();
      FList.SetFocusedRow(row);
    }
    FPace.Restart(TClock::now());
    FStatus.PictureStarting(event.Row);
    FOwner.ShowInfo(FStatus.ProgressText());
  }

  // The speed so far goes beside the row's percentage.
  void Progress(const download::TSessionEvent& event, int row) {
    const double rate = FPace.BytesPerSecond(event.Sent, TClock::now());
    if (row >= 0) FList.Model().SetProgressNote(row, QString::fromStdString(download::RateText(rate)));
    FStatus.Progress(event.Sent, rate);
    FOwner.ShowInfo(FStatus.ProgressText());
  }

  // The row is done with: it says so and is unticked, so the next run
  // sends the rest (Ctrl+Z ticks the run's rows again).
  void PictureDone(int row) {
    FStatus.PictureDone();
    Release();
    if (row < 0) return;
    FList.Model().SetProgressOutcome(row, TProgressOutcome::Sent);
    FList.SetTicked(row, false);
    FSentRows.push_back(FList.Row(row).Id);
  }

  // The row's file could not go as it is now; the run goes on with the next.
  void RowRefused(const download::TSessionEvent& event, int row) {
    FStatus.PictureRefused();
    const std::optional<protocol::TLcdSize> panel = FOwner.FModel.PanelSize();
    const QString why =
        TurnRefusalText(event, panel ? QString::fromStdString(protocol::WindowSizeText(*panel)) : QString());
    if (row >= 0) {
      FList.Model().SetProgressNote(row, {});
      FList.Model().SetProgressOutcome(row, TProgressOutcome::Failed, why);
    }
    FOwner.ShowInfo(QStringLiteral("第 %1 行：").arg(row + 1) + why);
  }

  void Ask(const download::TSessionEvent& event) {
    const bool again = FOwner.FDialogs.ShowMessage({QStringLiteral("出错"), RetryQuestion(event.Path),
                                                    TMsgIcon::Question, TMsgButtons::OkCancel,
                                                    FailureReason(event.Failure)}) != TMsgAnswer::Cancel;
    FOwner.FSession.Answer(again ? download::TRetryAnswer::Retry : download::TRetryAnswer::Cancel);
  }

  // Planned from the rows' facts: the pictures are not loaded yet.
  void StartTally() {
    std::vector<TRunStatus::TPlanned> planned;
    for (int row = 0; row < FList.RowCount(); ++row) {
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
    for (int row = 0; row < FList.RowCount(); ++row) left += IsPictureToSend(row) ? 1 : 0;
    return left;
  }

  void Release() {
    FOwner.FPictures.SetPictureInHand(TRowId::None, nullptr);
    FInHand.reset();
  }

  void EndRow(int row, TProgressOutcome outcome, const QString& reason) {
    if (row >= 0) {
      FList.Model().SetProgressNote(row, {});
      FList.Model().SetProgressOutcome(row, outcome, reason);
    }
    if (outcome == TProgressOutcome::Stopped) {
      FStatus.PictureStopped();
    } else {
      FStatus.PictureFailed();
    }
  }

  TSendControls& FOwner;
  TFileListWidget& FList;
  std::vector<TRowId> FRowIds;
  QMetaObject::Connection FEdits;
  download::TTransferPace FPace;
  TRunStatus FStatus;
  bool FPortLost = false;
  QString FLostText;
  std::vector<TRowId> FSentRows;
  std::shared_ptr<const pictures::TFileInfo> FInHand;
};

TSendControls::TSendControls(TFrmMainUi& ui, const TWindowModel& model, download::TBoardSession& session,
                             TDialogs& dialogs, TPictureList& pictures, const TState& state,
                             std::function<void(TState)> setState)
    : FUi(ui),
      FModel(model),
      FSession(session),
      FDialogs(dialogs),
      FPictures(pictures),
      FState(state),
      FSetState(std::move(setState)) {}

TSendControls::~TSendControls() = default;

void TSendControls::ShowInfo(const QString& text) { FUi.PanInfo->setText(text); }

void TSendControls::Tell(const QString& title, const QString& text) {
  FDialogs.ShowMessage({title, text, TMsgIcon::Error, TMsgButtons::Ok});
}

void TSendControls::ActSendFileExecute() {
  if (Running()) return;  // the run before has not ended yet
  if (!(FState & sfPortOpen)) {
    Tell(QStringLiteral("提示"), QStringLiteral("端口未连接上，不能发送文件!"));
    return;
  }
  if (!(FState & sfLinkTested)) {
    Tell(QStringLiteral("提示"), QStringLiteral("端口还未通信测试，不能发送文件!"));
    return;
  }
  // Only a run that would start asks about numbers that repeat.
  if (FPictures.TickedNumbersRepeat()) {
    const TMsgAnswer answer = FDialogs.ShowMessage(
        {QStringLiteral("操作确认"),
         QStringLiteral("选中的图片中有重复的序号，后发送的会覆盖下载板上先发送的。\r\n仍要发送吗？"),
         TMsgIcon::Question, TMsgButtons::YesNo});
    if (answer != TMsgAnswer::Yes) return;
  }
  auto run = std::make_unique<TWindowRun>(*this);
  if (!run->ResetProgressAndNoteTicks()) {
    Tell(kErrorPromptTitle, QStringLiteral("未选择任何图像进行上传,不能发送!"));
    return;
  }
  FRun = std::move(run);
  FSetState(FState | sfSending);
  FRun->Start();
}

void TSendControls::OnRunEvent(const download::TSessionEvent& event) {
  if (!FRun) return;
  if (event.Kind != download::TSessionEventKind::RunEnded) {
    FRun->OnEvent(event);
    return;
  }
  switch (event.Result) {
    // The session found the port gone before the run could start.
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
      FRun->Finish(event.Result);
      break;
  }
  EndRun();
}

void TSendControls::EndRun() {
  FRun.reset();
  if (FState & sfSending) FSetState(FState & ~sfSending);
  if (OnRunEnded) OnRunEnded();
}

void TSendControls::StopAfterPicture() { FSession.StopAfterPicture(); }

void TSendControls::ActSendStopExecute() {
  FSetState(FState & ~sfSending);
  FSession.Stop();
}

}  // namespace lcdpic::window
