// `lcdpic-board --show`: the panel window over a running board. Built with
// the window toolkit when there is one (show_panel.cpp), else as a stand-in
// that says why not (show_none.cpp).
#pragma once

#include <string>

#include "board/board_screen.h"
#include "board/virtual_board.h"

namespace lcdpic::board_app {

// False, with the reason, when no window can open here.
bool CanShowPanel(std::string& why);

// Shows the panel until its window is closed (which closes the board), the
// board is stopped, or `stopSignals` (a descriptor that a stop signal makes
// readable; -1: none) says a stop signal came; returns the program's exit
// status.
int ShowPanel(int argc, char** argv, board::TVirtualBoard& board, board::TBoardScreen& screen, int stopSignals);

}  // namespace lcdpic::board_app
