// How wide the terminal (on Windows, the console window) that standard
// output shows on is, so the progress line fits in one row of it.
#pragma once

namespace lcdpic::cli {

// Its columns now (it may have been resized since the last call), or 80
// when the system does not say.
int TerminalColumns();

}  // namespace lcdpic::cli
