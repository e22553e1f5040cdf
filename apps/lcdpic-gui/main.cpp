// lcdpic-gui: the window for choosing pictures and downloading them into the
// board by hand.
#include <QApplication>

#include "window/main_window.h"
#include "window/toolkit_language.h"
#include "window/window_font.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(lcdpic::window::ApplicationTitle());
  // Message boxes and file dialogs are not children of the window's font;
  // give them the same CJK font so their Chinese texts render alike.
  QApplication::setFont(lcdpic::window::WindowFont());
  lcdpic::window::InstallToolkitChinese(app);

  lcdpic::window::TFrmMain window;
  window.show();
  return QApplication::exec();
}
