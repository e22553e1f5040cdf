#include "platform/windows_api.h"
#include "terminal_width.h"

namespace lcdpic::cli {

namespace {
constexpr int kUnknownColumns = 80;
}

// The window's width, not the buffer's: a wider buffer scrolls sideways,
// and a line as wide as it would run out of sight.
int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return kUnknownColumns;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : kUnknownColumns;
}

}  // namespace lcdpic::cli
