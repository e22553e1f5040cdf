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
#include "window/action_button.h"
#include "window/action_state.h"
#include "window/dialogs.h"
#include "window/file_list_widget.h"
#include "window/image_list.h"
#include "window/notice_pump.h"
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

TFrmMain::TFrmMain(TDialogs* dialogs, TPortLister ports, QWidget* parent) : QMainWindow(parent) {
  if (dialogs == nullptr) {
    FOwnDialogs = std::make_unique<TQtDialogs>(this);
    dialogs = FOwnDialogs.get();
  }
  FDialogs = dialogs;
  setWindowTitle(ApplicationTitle());
  setFont(WindowFont());
  BuildFrmMain(*this, FUi);
  PlaceOnDesktop();
  StartUp(std::move(ports));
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
  FCommDevice->OnPortLost = nullptr;
  // The device closes the port; nothing may dispatch its notices after that.
  FPortControls.reset();
  FNoticePump.reset();
  FCommDevice.reset();
  platform::SetMessageBoxHandler(std::move(FPreviousMessageBox));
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

void TFrmMain::StartUp(TPortLister ports) {
  FCommDevice = std::make_unique<serial::TCommDevice>(std::string(), false);
  FCommDevice->SetSendDelay(FUi.seDelay->value());
  // Installing the handler makes the device create its port component now,
  // so its notices can be wired to the window's event loop at once.
  FCommDevice->SetModemHandler([this](serial::TComm*, std::uint32_t) { OnModemStateChange(); });
  FNoticePump = std::make_unique<TNoticePump>(FCommDevice->GetComm()->NotifyWnd());
  FPreviousMessageBox = platform::SetMessageBoxHandler([this](std::string_view text) {
    FDialogs->ShowMessage({ApplicationTitle(), QString::fromUtf8(text.data(), qsizetype(text.size())),
                           TMsgIcon::None, TMsgButtons::Ok});
  });
  const auto setState = [this](TState state) { SetState(state); };
  FPortControls = std::make_unique<TPortControls>(FUi, *FCommDevice, *FDialogs, FState, setState,
                                                  FRunGuard, std::move(ports));
  FPictureList = std::make_unique<TPictureList>(FUi, *FDialogs, FState, setState, FRunGuard);
  FLcdSizeControls = std::make_unique<TLcdSizeControls>(FUi, *FPictureList, FState, setState);
  FListFileActions =
      std::make_unique<TListFileActions>(FUi, *FDialogs, *FPictureList, FState, setState, FRunGuard);
  FSendControls = std::make_unique<TSendControls>(FUi, *FCommDevice, *FDialogs, *FPictureList,
                                                  FState, setState, FRunGuard);

  FUi.cbbBandRate->setCurrentIndex(FUi.cbbBandRate->findText(QString::number(serial::kDefaultBaudRate)));
  if (!FUi.cbbBandRate->currentText().isEmpty()) {
    FCommDevice->SetBaudRate(FUi.cbbBandRate->currentText().toInt());
  }
  auto* portCombo = static_cast<TPortComboBox*>(FUi.cbbComPort);
  portCombo->SetPortSource([this] {
    QStringList names;
    FPortControls->LoadComPorts(names);
    return names;
  });
  portCombo->Reload();
  // Only a single port is chosen, and from code, so it is not opened.
  if (FUi.cbbComPort->count() == 1) FUi.cbbComPort->setCurrentIndex(0);
  // The line going away closes the port as the close action would.
  FCommDevice->OnPortLost = [this] { RunHandler([this] { FPortControls->PortLost(); }); };
  SetState(FState | sfListEmpty);
}

// The board's modem lines mean nothing to the tool.
void TFrmMain::OnModemStateChange() {}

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
  FUi.chkWaitBack->setEnabled(e.chkWaitBack);
  FUi.rspStatusGlyph->setPixmap(FUi.ImgStatus->Image(e.StatusConnected ? 0 : 1));
  FUi.rspStatusText->setText(e.StatusConnected ? QStringLiteral("已连接串口")
                                               : QStringLiteral("未连接串口"));
  FUi.BbtnSend->SetAction(e.SendButtonStops ? FUi.ActSendStop : FUi.ActSendFile);
  FUi.cbbComPort->setEnabled(e.cbbComPort);
  FUi.cbbLcdSize->setEnabled(e.cbbLcdSize);
  FUi.LabLcdSize->setEnabled(FUi.cbbLcdSize->isEnabled());
  FUi.LabPort->setEnabled(FUi.cbbComPort->isEnabled());
  FUi.cbbBandRate->setEnabled(e.cbbBandRate);
  // A greyed box says why.
  FUi.cbbBandRate->setToolTip(e.cbbBandRate ? QString()
                                            : QStringLiteral("端口已打开：关闭端口后才能更改波特率"));
  FUi.LabBandRate->setEnabled(FUi.cbbBandRate->isEnabled());
}

// Qt has no idle-time update of actions; evaluating the rule at every state
// change gives the same result by the time the window is idle.
void TFrmMain::ActSendStopUpdate() { FUi.ActSendStop->setEnabled(SendStopEnabled(FState)); }

void TFrmMain::cbbLcdSizeChange() { FLcdSizeControls->cbbLcdSizeChange(); }

void TFrmMain::RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const pictures::LoadError& error) {
    // The system's text is the box's own; what is wrong with the file is
    // its reason, below it.
    FDialogs->ShowMessage({ApplicationTitle(), QString::fromStdString(error.Text()), TMsgIcon::Error,
                           TMsgButtons::Ok, QString::fromStdString(error.Detail())});
  } catch (const std::exception& error) {
    FDialogs->ShowMessage({ApplicationTitle(), QString::fromUtf8(error.what()), TMsgIcon::Error,
                           TMsgButtons::Ok});
  }
}

void TFrmMain::SendFile() {
  RunHandler([this] { FSendControls->ActSendFileExecute(); });
  if (FCloseAfterRun && !Running()) {
    FCloseAfterRun = false;
    QTimer::singleShot(0, this, &QWidget::close);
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
      // Stopped already: the window closes once the run has returned.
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
  Bind(FUi.cbbComPort, &QComboBox::activated, [&ports] { ports.cbbComPortChange(); });
  Bind(FUi.ActComOpen, &QAction::triggered, [&ports] { ports.ActComOpenExecute(); });
  Bind(FUi.ActComClose, &QAction::triggered, [&ports] { ports.ActComCloseExecute(); });
  Bind(FUi.ActComTest, &QAction::triggered, [&ports] { ports.ActComTestExecute(); });
  Bind(FUi.cbbBandRate, &QComboBox::activated, [&ports] { ports.cbbBandRateChange(); });
  Bind(FUi.seDelay, &QSpinBox::valueChanged, [&ports] { ports.seDelayChange(); });
  Bind(FUi.SpeSendLen, &QSpinBox::valueChanged, [&ports] { ports.seDelayChange(); });
  Bind(FUi.cbbLcdSize, &QComboBox::activated, [this] { cbbLcdSizeChange(); });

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
  connect(FUi.ActSendFile, &QAction::triggered, this, &TFrmMain::SendFile);
  Bind(FUi.ActSendStop, &QAction::triggered, [this] { FSendControls->ActSendStopExecute(); });
  connect(FUi.ctlFileList, &TFileListWidget::FilesDropped, this, [this](const QStringList& files) {
    RunHandler([&] { FPictureList->AddDroppedFiles(files); });
  });
  connect(FUi.ctlFileList, &TFileListWidget::FocusedNodeChanged, this,
          [this](int previousRow, int focusedRow) {
            RunHandler([&] { FPictureList->OnFocusedNodeChanged(previousRow, focusedRow); });
          });
}

}  // namespace lcdpic::window
