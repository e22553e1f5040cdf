/*
 * Asks the terminal driver for standard output's window size.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal_width.h"

namespace lcdpic::cli {

namespace {
constexpr int kUnknownColumns = 80;
}

int TerminalColumns() {
  winsize size{};
  // This fails when output is not a terminal; zero columns also counts as unknown.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kUnknownColumns;
  return size.ws_col;
}

}  // namespace lcdpic::cli
