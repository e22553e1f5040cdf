// lcdpic-gui-shot: renders the main window, without a display, into a PNG
// for the README. The window is shown as a new user sees it right after
// choosing a resolution, opening the emulator's port and passing the link
// test; the board emulator runs in-process on a pseudo-terminal registered
// as a virtual port, exactly as lcdpic-board registers its own.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <thread>

#include "board/board.h"
#include "board/board_line.h"
#include "platform/pty.h"
#include "serial/port_list.h"
#include "window/dialogs.h"
#include "window/main_window.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lcdpic-gui-shot OUTPUT.png\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A private port folder: the picture shows only the emulator started here.
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setFont(window::WindowFont());

  platform::OsError error;
  std::unique_ptr<platform::Pty> pty = platform::Pty::Open(true, &error);
  if (!pty) {
    std::fprintf(stderr, "cannot open a pseudo-terminal\n");
    return 1;
  }
  auto registration = serial::VirtualPortRegistration::Create("lcdpic-board", pty->SlavePath(), &error);
  if (!registration) {
    std::fprintf(stderr, "cannot register the emulator's port\n");
    return 1;
  }
  board::TBoard board(board::TBoardOptions{});
  board::TBoardLine line(pty->MasterFd(), board);
  std::thread serving([&] { line.Run(); });

  int status = 0;
  {
    TAnsweringDialogs dialogs;
    window::TFrmMain frmMain(&dialogs);
    const window::TFrmMainUi& ui = frmMain.Ui();
    Choose(ui.cbbLcdSize, QStringLiteral("800 X 480"));
    Choose(ui.cbbComPort, QString::fromStdString(registration->LinkPath().string()));
    ui.ActComTest->trigger();
    frmMain.show();
    QApplication::processEvents();
    if (!frmMain.grab().save(QString::fromLocal8Bit(argv[1]))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      status = 1;
    }
  }
  line.Stop();
  serving.join();
  return status;
}
