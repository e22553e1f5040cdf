#include "show_panel.h"

#include <QApplication>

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

int ShowPanel(int argc, char** argv, board::TVirtualBoard& board, board::TBoardScreen& screen) {
  QApplication app(argc, argv);
  panel::TPanelWindow window(board, screen);
  window.show();
  return app.exec();
}

}  // namespace lcdpic::board_app
