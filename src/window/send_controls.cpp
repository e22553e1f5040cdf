#include "window/send_controls.h"

#include <QCheckBox>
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
// its cells, sending is sfSending.
class TWindowDownloadHost final : public download::TDownloadHost {
 public:
  explicit TWindowDownloadHost(TSendControls& owner)
      : FOwner(owner), FList(*owner.FUi.ctlFileList) {}

  int RowCount() const override { return FList.RowCount(); }
  bool IsTicked(int row) const override {
    return FList.CellBool(row, FOwner.FPictures.CheckColumn());
  }
  const pictures::TFileInfo* Entry(int row) const override { return RowEntry(FList, row); }
  std::int32_t Number(int row) const override {
    return FList.CellInt(row, FOwner.FPictures.NumberColumn());
  }
  void SetSending(bool on) override {
    FOwner.FSetState(on ? TState(FOwner.FState | sfSending) : TState(FOwner.FState & ~sfSending));
  }
  bool Sending() const override { return FOwner.FState & sfSending; }
  void Focus(int row) override { FList.SetFocusedRow(row); }
  void SetProgress(int row, int percent) override {
    FList.SetCellInt(row, FOwner.FPictures.ProgressColumn(), percent);
    // A cell set back to 0 starts over: no speed yet.
    if (percent == 0) FList.Model().SetProgressNote(row, {});
  }
  void PictureStarting(int, int) override { FPace.Restart(TClock::now()); }
  // The run has set the row's percentage (SendProgress's ceiling rule); the
  // speed so far goes beside it, and the window processes its messages, so
  // the stop action can come in.
  void Progress(int row, std::int32_t sent, std::int32_t) override {
    const double rate = FPace.BytesPerSecond(sent, TClock::now());
    FList.Model().SetProgressNote(row, QString::fromStdString(download::RateText(rate)));
    platform::ProcessMessages();
  }
  bool AskRetry(int, const pictures::TImgFile& picture, const std::string&) override {
    return FOwner.FDialogs.ShowMessage({QStringLiteral("出错"), RetryQuestion(picture),
                                        TMsgIcon::Question, TMsgButtons::OkCancel}) !=
           TMsgAnswer::Cancel;
  }
  void Pause() override { platform::Sleep(kPicturePauseMs); }

 private:
  using TClock = download::TTransferPace::TClock;

  TSendControls& FOwner;
  TFileListWidget& FList;
  download::TTransferPace FPace;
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
  TWindowDownloadHost host(*this);
  switch (download::DownloadRun(FDevice, host, settings)) {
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
      break;
  }
}

void TSendControls::ActSendStopExecute() {
  FSetState(FState & ~sfSending);
  FDevice.StopSending();
}

}  // namespace lcdpic::window
