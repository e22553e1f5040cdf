/*
 * Stands in without a window toolkit: CanShowPanel always refuses, so ShowPanel's 2 is never
 * reached.
 */
#include "show_panel.h"

namespace lcdpic::board_app {

bool CanShowPanel(std::string& why) {
  why = "this build has no window toolkit";
  return false;
}

int ShowPanel(int, char**, board::TVirtualBoard&, board::TBoardScreen&, int) { return 2; }

}  // namespace lcdpic::board_app
