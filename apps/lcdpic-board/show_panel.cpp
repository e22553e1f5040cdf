#include "show_panel.h"

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <optional>

#include "panel/panel_window.h"

namespace lcdpic::board_app {

bool CanShowPanel(std::string& why) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return true;
  }
  why = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
  return false;
}

int ShowPanel(int argc, char** argv, board::TVirtualBoard& board, board::TBoardScreen& screen, int stopSignals) {
  QApplication app(argc, argv);
  panel::TPanelWindow window(board, screen);
  // A stop signal closes the window as the operator would, whatever the
  // board's line is doing; one that came before this is already waiting.
  std::optional<QSocketNotifier> stop;
  if (stopSignals >= 0) {
    stop.emplace(stopSignals, QSocketNotifier::Read);
    QObject::connect(&*stop, &QSocketNotifier::activated, &window, [&window, stopSignals] {
      char bytes[16];
      while (read(stopSignals, bytes, sizeof bytes) > 0) {
      }
      window.close();
    });
  }
  window.show();
  return app.exec();
}

}  // namespace lcdpic::board_app
