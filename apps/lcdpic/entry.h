// Where the system hands the program its arguments. Inside, every text is
// UTF-8; each system's entry point (entry_posix.cpp, entry_win32.cpp) turns
// what it is given into that once, and sets the standard streams up so that
// UTF-8 reaches the person as the text it is.
#pragma once

#include <string>
#include <vector>

namespace lcdpic::cli {

// The command line proper, arguments[0] being the program's name; returns
// the exit status.
int Run(std::vector<std::string> arguments);

}  // namespace lcdpic::cli
