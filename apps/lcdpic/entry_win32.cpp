// The entry point on Windows: the wide one (the program is linked with
// -municode), so a Chinese file name arrives whole whatever the system's
// ANSI code page, and is turned into UTF-8 once, here. The C runtime keeps
// its "C" locale for text: a user's locale would make it re-encode the
// UTF-8 it is given. Only the decimal separator follows the user.
//
// The Windows shell leaves wildcards to the program: they are expanded
// here, as a Linux shell would before the program starts.
#include <conio.h>

#include <clocale>
#include <iostream>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "console_stream_win32.h"
#include "entry.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"
#include "wildcards.h"

namespace {

// A double-click in Explorer starts the program in a console of its own,
// which closes the moment it ends; from a command prompt the console holds
// the prompt too.
bool AloneInItsConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// Started by a double-click there is nothing to run: the usage is shown
// and stays until a key is pressed.
int ShowUsageUntilAKey(const std::string& program) {
  const int status = lcdpic::cli::Run({program, "--help"});
  std::cout << "\nPress any key to close this window." << std::flush;
  (void)_getwch();
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setlocale(LC_NUMERIC, "");
  lcdpic::cli::ShowStandardStreamsOnConsole();
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(lcdpic::platform::Utf8FromWide(argv[i]));
  if (arguments.size() == 1 && AloneInItsConsole()) return ShowUsageUntilAKey(arguments.front());
  lcdpic::cli::TExpandedArguments expanded = lcdpic::cli::ExpandWildcards(arguments);
  if (!expanded.Error.empty()) {
    std::cerr << "lcdpic: " << expanded.Error << '\n';
    return lcdpic::cli::kExitUsage;
  }
  return lcdpic::cli::Run(std::move(expanded.Arguments));
}
