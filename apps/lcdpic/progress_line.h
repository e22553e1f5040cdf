// The progress bar's line on a terminal or console. It is redrawn in place
// with a carriage return, which only works while the line stays within one
// row: a line that wraps leaves a row behind at every redraw. So the line is
// fitted to the width, and each redraw is written whole in one piece.
#pragma once

#include <cstdint>
#include <string>

namespace lcdpic::cli {

struct TProgressLine {
  int Percent = 0;
  std::int32_t Sent = 0;
  std::int32_t Total = 0;
  std::string Rate;  // "123.4 kB/s"
  double SecondsLeft = 0;
  std::string Name;  // "001 picture.bmp"
};

// The line, starting with a carriage return, at most `columns` - 1 columns
// wide (a character in the last column makes some consoles wrap at once)
// and padded with spaces to that width, so a shorter line leaves nothing of
// the last one. What gives way first: the bar's length, then the bar, then
// the start of the name (its end, the file's own name, shows longest).
std::string FitProgressLine(const TProgressLine& line, int columns);

// The columns a text takes on a terminal: a wide character (Chinese, say)
// takes two.
int DisplayColumns(const std::string& utf8);

}  // namespace lcdpic::cli
