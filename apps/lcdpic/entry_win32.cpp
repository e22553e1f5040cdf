// The entry point on Windows: the wide one (the program is linked with
// -municode), so a Chinese file name arrives whole whatever the system's
// ANSI code page, and is turned into UTF-8 once, here. The C runtime keeps
// its "C" locale for text: a user's locale would make it re-encode the
// UTF-8 it is given. Only the decimal separator follows the user.
#include <clocale>
#include <string>
#include <vector>

#include "board_link.h"
#include "console_stream_win32.h"
#include "entry.h"
#include "platform/wide_text_win32.h"

int wmain(int argc, wchar_t** argv) {
  std::setlocale(LC_NUMERIC, "");
  lcdpic::cli::ShowStandardStreamsOnConsole();
  lcdpic::cli::InstallMessageBoxes();
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(lcdpic::platform::Utf8FromWide(argv[i]));
  return lcdpic::cli::Run(std::move(arguments));
}
