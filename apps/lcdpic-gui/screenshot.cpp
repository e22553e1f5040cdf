// lcdpic-gui-shot: renders the main window, without a display, into a PNG
// for the README. The window is shown as a new user sees it right after
// choosing a resolution, opening the emulator's port and passing the link
// test; the board emulator runs in-process on a virtual board registered as
// a virtual port, exactly as lcdpic-board registers its own.
//
// With --panel, the picture shows the board's panel window (lcdpic-board
// --show) beside the main window, after a sample picture was sent to it.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "board/board.h"
#include "board/board_screen.h"
#include "board/virtual_board.h"
#include "panel/panel_window.h"
#include "protocol/lcd_size.h"
#include "protocol/send_picture_file.h"
#include "window/dialogs.h"
#include "window/main_window.h"
#include "window/toolkit_language.h"
#include "window/window_font.h"

namespace {

using namespace lcdpic;

// Nobody is there to press OK: every box is answered at once and echoed.
class TAnsweringDialogs : public window::TDialogs {
 public:
  window::TMsgAnswer ShowMessage(const window::TMessageRequest& request) override {
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(request.Title), qUtf8Printable(request.Text));
    return request.Buttons == window::TMsgButtons::YesNo ? window::TMsgAnswer::Yes
                                                         : window::TMsgAnswer::Ok;
  }
  QStringList AskFiles(const window::TFileDialogRequest&) override { return {}; }
};

void Choose(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

constexpr protocol::TLcdSize kPanel{800, 480};

// Both windows side by side on one picture, tops aligned.
QImage SideBySide(const QImage& left, const QImage& right) {
  constexpr int kGap = 16;
  QImage both(left.width() + kGap + right.width(), std::max(left.height(), right.height()),
              QImage::Format_RGB32);
  both.fill(Qt::white);
  QPainter painter(&both);
  painter.drawImage(0, 0, left);
  painter.drawImage(left.width() + kGap, 0, right);
  return both;
}

// The window asks its board session and shows the answers as they come.
void WaitUntilIdle(const window::TFrmMain& window) {
  while (!window.Idle()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
  const bool withPanel = argc == 4 && std::strcmp(argv[1], "--panel") == 0;
  if (argc != 2 && !withPanel) {
    std::fprintf(stderr, "usage: lcdpic-gui-shot OUTPUT.png\n"
                         "       lcdpic-gui-shot --panel PICTURE OUTPUT.png\n");
    return 2;
  }
  const char* output = argv[argc - 1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A private port folder: the picture shows only the emulator started here.
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setFont(window::WindowFont());
  window::InstallToolkitChinese(app);

  // Before the board, so that it outlives the board's thread on every way out.
  board::TBoardScreen screen(kPanel);
  board::TLineSetupError error;
  auto board = board::TVirtualBoard::OnPty({"lcdpic-board", true}, &error);
  if (!board) {
    std::fprintf(stderr, "cannot open %s: %s\n", error.What.c_str(), error.Os.text.c_str());
    return 1;
  }
  board->Watch(screen.Handlers());
  board::TBoardOptions options;
  options.Panel = kPanel;
  board->Start(options);

  std::optional<panel::TPanelWindow> panelWindow;
  if (withPanel) {
    panelWindow.emplace(*board, screen);
    panelWindow->resize(900, 620);
    panelWindow->show();
    if (const std::string why = protocol::SendPictureFile(board->PortPath(), argv[2], 1); !why.empty()) {
      std::fprintf(stderr, "cannot send %s to the board: %s\n", argv[2], why.c_str());
      return 1;
    }
    panelWindow->Refresh();
  }

  int status = 0;
  {
    TAnsweringDialogs dialogs;
    window::TFrmMain frmMain(&dialogs);
    const window::TFrmMainUi& ui = frmMain.Ui();
    Choose(ui.CbbLcdSize, QStringLiteral("800 X 480"));
    Choose(ui.CbbComPort, QString::fromStdString(board->PortPath()));
    // The port opens and the link test runs on the window's board session;
    // the window shows their answers as they come.
    WaitUntilIdle(frmMain);
    ui.ActComTest->trigger();
    WaitUntilIdle(frmMain);
    frmMain.show();
    QApplication::processEvents();
    QImage shot = frmMain.grab().toImage();
    if (panelWindow) {
      panelWindow->Refresh();
      QApplication::processEvents();
      shot = SideBySide(shot, panelWindow->grab().toImage());
    }
    if (!shot.save(QString::fromLocal8Bit(output))) {
      std::fprintf(stderr, "cannot write %s\n", output);
      status = 1;
    }
  }
  panelWindow.reset();
  board->Close();
  return status;
}
