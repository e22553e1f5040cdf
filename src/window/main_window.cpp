#include "window/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "pictures/load_error.h"
#include "serial/comm_device.h"
#include "serial/line_profile.h"
#include "window/session_bridge.h"
#include "window/action_button.h"
#include "window/action_state.h"
#include "window/dialogs.h"
#include "window/file_list_widget.h"
#include "window/image_list.h"
#include "window/port_combo_box.h"
#include "window/port_controls.h"
#include "window/window_font.h"
#include "window/window_settings.h"

namespace lcdpic::window {

namespace {

constexpr int kInitialWidth = 936;
constexpr int kInitialHeight = 596;

}  // namespace

QString ApplicationTitle() { return QStringLiteral("lcdpic 液晶屏图片下载"); }

TFrmMain::TFrmMain(TDialogs* dialogs, TPortLister ports, download::TSessionLimits limits, QWidget* parent)
    : QMainWindow(parent) {
  if (dialogs == nullptr) {
    FOwnDialogs = std::make_unique<TQtDialogs>(this);
    dialogs = FOwnDialogs.get();
  }
  FDialogs = dialogs;
  setWindowTitle(ApplicationTitle());
  setFont(WindowFont());
  BuildFrmMain(*this, FUi);
  PlaceOnDesktop();
  StartUp(std::move(ports), limits);
  ConnectHandlers();
  // The operator's own window remembers; one driven by a program (tests,
  // the screenshot tool, benchmarks) neither reads nor writes the settings
  // unless it asks to.
  if (FOwnDialogs) RememberSettings();
}

void TFrmMain::RememberSettings() {
  FRememberSettings = true;
  RestoreWindowSettings(*this);
}

TFrmMain::~TFrmMain() {
  // The session stops, closes its port and ends before the parts its events
  // would reach.
  FSession.reset();
}

void TFrmMain::PlaceOnDesktop() {
  resize(kInitialWidth, kInitialHeight);
  FUi.Splitter->setSizes({kInitialWidth - kRightPanelWidth - FUi.Splitter->handleWidth(),
                          kRightPanelWidth});
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TFrmMain::StartUp(TPortLister ports, download::TSessionLimits limits) {
  FSession = std::make_unique<TSessionBridge>(
      [this](const download::TSessionEvent& event) { OnSessionEvent(event); }, limits);
  download::TBoardSession& session = FSession->Session();
  const auto setState = [this](TState state) { SetState(state); };
  FPortControls =
      std::make_unique<TPortControls>(FUi, FModel, session, *FDialogs, FState, setState, std::move(ports));
  FPictureList = std::make_unique<TPictureList>(FUi, FModel, *FDialogs, FState, setState);
  FLcdSizeControls = std::make_unique<TLcdSizeControls>(FUi, FModel, *FPictureList, FState, setState);
  FListFileActions =
      std::make_unique<TListFileActions>(FUi, *FDialogs, *FPictureList, FState, setState);
  FSendControls =
      std::make_unique<TSendControls>(FUi, FModel, session, *FDialogs, *FPictureList, FState, setState);
  FSendControls->OnRunEnded = [this] { RunEnded(); };

  ShowBaudRate(*FUi.CbbBaudRate, FModel.BaudRate());
  FPortControls->SpeSendDelayChange();
  auto* portCombo = static_cast<TPortComboBox*>(FUi.CbbComPort);
  portCombo->SetPortSource([this] {
    QStringList names;
    FPortControls->LoadComPorts(names);
    return names;
  });
  portCombo->Reload();
  // Only a single port is chosen, and from code, so it is not opened.
  if (FUi.CbbComPort->count() == 1) FUi.CbbComPort->setCurrentIndex(0);
  SetState(FState | sfListEmpty);
}

void TFrmMain::OnSessionEvent(const download::TSessionEvent& event) {
  RunHandler([&] {
    using Kind = download::TSessionEventKind;
    switch (event.Kind) {
      case Kind::Opened:
        FPortControls->Opened(event);
        break;
      case Kind::Closed:
        FPortControls->Closed();
        break;
      case Kind::PortLost:
        FPortControls->PortLost(event);
        break;
      case Kind::LinkTested:
        FPortControls->LinkTested(event);
        break;
      // The line's framing, parity or overrun errors, named.
      case Kind::LineError:
        FUi.PanInfo->setText(QString::fromStdString(serial::ReceiveErrorText(event.LineErrors)));
        break;
      default:
        FSendControls->OnRunEvent(event);
        break;
    }
  });
}

// A close asked for during the run happens now.
void TFrmMain::RunEnded() {
  if (!FCloseAfterRun) return;
  FCloseAfterRun = false;
  QTimer::singleShot(0, this, &QWidget::close);
}

void TFrmMain::SetState(TState state) {
  FState = state;
  RefreshControls();
  ActSendStopUpdate();
}

void TFrmMain::RefreshControls() {
  const TControlEnabling e = DeriveEnabling(FState);
  FUi.ActFileAdd->setEnabled(e.ActFileAdd);
  FUi.ActComClose->setEnabled(e.ActComClose);
  FUi.ActComOpen->setEnabled(e.ActComOpen);
  FUi.ActFileDel->setEnabled(e.ActFileDel);
  FUi.ActRowDel->setEnabled(e.ActRowDel);
  FUi.ActFileClear->setEnabled(e.ActFileClear);
  FUi.ActUndo->setEnabled(e.ActUndo);
  FUi.ActSelAll->setEnabled(e.ActSelAll);
  FUi.ActUnSelAll->setEnabled(e.ActUnSelAll);
  FUi.ActOpenList->setEnabled(e.ActOpenList);
  FUi.ActSaveList->setEnabled(e.ActSaveList);
  FUi.ActSaveListAs->setEnabled(e.ActSaveListAs);
  FUi.ActSendFile->setEnabled(e.ActSendFile);
  FUi.ActFileUp->setEnabled(e.ActFileUp);
  FUi.ActFileDown->setEnabled(e.ActFileDown);
  FUi.ActComTest->setEnabled(e.ActComTest);
  FUi.ChkWaitBack->setEnabled(e.ChkWaitBack);
  FUi.PanStatusGlyph->setPixmap(FUi.ImgStatus->Image(e.StatusConnected ? 0 : 1));
  FUi.PanStatusText->setText(e.StatusConnected ? QStringLiteral("已连接串口")
                                               : QStringLiteral("未连接串口"));
  FUi.BtnSend->SetAction(e.SendButtonStops ? FUi.ActSendStop : FUi.ActSendFile);
  FUi.CbbComPort->setEnabled(e.CbbComPort);
  FUi.CbbLcdSize->setEnabled(e.CbbLcdSize);
  FUi.LabLcdSize->setEnabled(FUi.CbbLcdSize->isEnabled());
  FUi.LabPort->setEnabled(FUi.CbbComPort->isEnabled());
  FUi.CbbBaudRate->setEnabled(e.CbbBaudRate);
  // A greyed box says why.
  FUi.CbbBaudRate->setToolTip(e.CbbBaudRate ? QString()
                                            : QStringLiteral("端口已打开：关闭端口后才能更改波特率"));
  FUi.LabBaudRate->setEnabled(FUi.CbbBaudRate->isEnabled());
}

// Qt has no idle-time update of actions; evaluating the rule at every state
// change gives the same result by the time the window is idle.
void TFrmMain::ActSendStopUpdate() { FUi.ActSendStop->setEnabled(SendStopEnabled(FState)); }

void TFrmMain::CbbLcdSizeChange() { FLcdSizeControls->CbbLcdSizeChange(); }

void TFrmMain::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const pictures::TLoadError& error) {
    // The system's text is the box's own; what is wrong with the file is
    // its reason, below it.
    FDialogs->ShowMessage({ApplicationTitle(), QString::fromStdString(error.Text()), TMsgIcon::Error,
                           TMsgButtons::Ok, QString::fromStdString(error.Detail())});
  } catch (const std::exception& error) {
    FDialogs->ShowMessage({ApplicationTitle(), QString::fromUtf8(error.what()), TMsgIcon::Error,
                           TMsgButtons::Ok});
  }
}

// Closing in the middle of a picture would leave it cut off on the board,
// and closing a changed list would lose it: both ask first.
void TFrmMain::closeEvent(QCloseEvent* event) {
  if (Running()) {
    event->ignore();
    if (FState & sfSending) {
      AskToStopAndClose();
    } else {
      // Stopped already: the window closes once the run has ended.
      FCloseAfterRun = true;
    }
    return;
  }
  if (!AskToSaveChangedList()) {
    event->ignore();
    return;
  }
  SaveSettings();
  QMainWindow::closeEvent(event);
}

// The picture in hand keeps going out while the question is open: a board
// left waiting for the rest of a picture would give it up. The default
// answer (Enter) lets that picture arrive whole and then closes; cutting it
// short is the second, explicit choice; Esc keeps the run and the window.
void TFrmMain::AskToStopAndClose() {
  if (FCloseQuestionOpen) return;
  FCloseQuestionOpen = true;
  FDialogs->AskWithoutWaiting(
      {QStringLiteral("操作确认"),
       QStringLiteral("正在发送图片，现在停止会使下载板上的图片不完整。\r\n要在这张图片发送完后关闭窗口吗？"),
       TMsgIcon::Question, TMsgButtons::YesNoCancel, {}, QStringLiteral("发完这张后关闭"),
       QStringLiteral("立即停止并关闭")},
      [this](TMsgAnswer answer) {
        FCloseQuestionOpen = false;
        if (answer != TMsgAnswer::Yes && answer != TMsgAnswer::No) return;
        if (!Running()) {
          // The run ended while the question was open.
          QTimer::singleShot(0, this, &QWidget::close);
          return;
        }
        FCloseAfterRun = true;
        if (!(FState & sfSending)) return;
        if (answer == TMsgAnswer::Yes) {
          FSendControls->StopAfterPicture();
        } else {
          FSendControls->ActSendStopExecute();
        }
      });
}

void TFrmMain::SaveSettings() {
  if (FRememberSettings) SaveWindowSettings(*this);
}

bool TFrmMain::AskToSaveChangedList() {
  if (!FListFileActions->ListChanged()) return true;
  const TMsgAnswer answer = FDialogs->ShowMessage(
      {QStringLiteral("操作确认"), QStringLiteral("图片列表已修改，关闭前要保存吗？"), TMsgIcon::Question,
       TMsgButtons::YesNoCancel, {}, QStringLiteral("保存"), QStringLiteral("不保存")});
  if (answer == TMsgAnswer::No) return true;
  if (answer != TMsgAnswer::Yes) return false;
  RunHandler([this] { FListFileActions->ActSaveListExecute(); });
  // A save that was cancelled or failed keeps the window open.
  return !FListFileActions->ListChanged();
}

template <typename Sender, typename Signal>
void TFrmMain::Bind(Sender* sender, Signal signal, std::function<void()> handler) {
  connect(sender, signal, this, [this, handler = std::move(handler)] { RunHandler(handler); });
}

void TFrmMain::ConnectHandlers() {
  TPortControls& ports = *FPortControls;
  Bind(FUi.CbbComPort, &QComboBox::activated, [&ports] { ports.CbbComPortChange(); });
  Bind(FUi.ActComOpen, &QAction::triggered, [&ports] { ports.ActComOpenExecute(); });
  Bind(FUi.ActComClose, &QAction::triggered, [&ports] { ports.ActComCloseExecute(); });
  Bind(FUi.ActComTest, &QAction::triggered, [&ports] { ports.ActComTestExecute(); });
  Bind(FUi.CbbBaudRate, &QComboBox::activated, [this] {
    if (const std::optional<std::int32_t> rate = ChosenBaudRate(*FUi.CbbBaudRate)) FModel.SetBaudRate(*rate);
  });
  Bind(FUi.SpeSendDelay, &QSpinBox::valueChanged, [&ports] { ports.SpeSendDelayChange(); });
  Bind(FUi.SpePacketSize, &QSpinBox::valueChanged, [&ports] { ports.SpeSendDelayChange(); });
  Bind(FUi.CbbLcdSize, &QComboBox::activated, [this] { CbbLcdSizeChange(); });

  TPictureList& list = *FPictureList;
  Bind(FUi.ActFileAdd, &QAction::triggered, [&list] { list.ActFileAddExecute(); });
  Bind(FUi.ActFileDel, &QAction::triggered, [&list] { list.ActFileDelExecute(); });
  Bind(FUi.ActRowDel, &QAction::triggered, [&list] { list.ActRowDelExecute(); });
  Bind(FUi.ActFileClear, &QAction::triggered, [&list] { list.ActFileClearExecute(); });
  Bind(FUi.ActUndo, &QAction::triggered, [&list] { list.ActUndoExecute(); });
  Bind(FUi.ActSelAll, &QAction::triggered, [&list] { list.ActSelAllExecute(); });
  Bind(FUi.ActUnSelAll, &QAction::triggered, [&list] { list.ActUnSelAllExecute(); });
  Bind(FUi.ActFileUp, &QAction::triggered, [&list] { list.ActFileUpExecute(); });
  Bind(FUi.ActFileDown, &QAction::triggered, [&list] { list.ActFileDownExecute(); });
  TListFileActions& listFiles = *FListFileActions;
  Bind(FUi.ActSaveList, &QAction::triggered, [&listFiles] { listFiles.ActSaveListExecute(); });
  Bind(FUi.ActSaveListAs, &QAction::triggered, [&listFiles] { listFiles.ActSaveListAsExecute(); });
  Bind(FUi.ActOpenList, &QAction::triggered, [&listFiles] { listFiles.ActOpenListExecute(); });
  Bind(FUi.ActSendFile, &QAction::triggered, [this] { FSendControls->ActSendFileExecute(); });
  Bind(FUi.ActSendStop, &QAction::triggered, [this] { FSendControls->ActSendStopExecute(); });
  connect(FUi.LstFiles, &TFileListWidget::FilesDropped, this, [this](const QStringList& files) {
    RunHandler([&] { FPictureList->AddDroppedFiles(files); });
  });
  connect(FUi.LstFiles, &TFileListWidget::FocusedNodeChanged, this,
          [this](int previousRow, int focusedRow) {
            RunHandler([&] { FPictureList->OnFocusedNodeChanged(previousRow, focusedRow); });
          });
}

}  // namespace lcdpic::window
