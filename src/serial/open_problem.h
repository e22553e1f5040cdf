// What kind of trouble a system error at opening a port is. The numbering is
// the system's own (errno on POSIX, Win32 codes on Windows), so each system
// has its own table.
#pragma once

#include "platform/os_error.h"
#include "serial/open_report.h"

namespace lcdpic::serial {

TOpenProblem ProblemOfSystemError(const platform::OsError& error);

}  // namespace lcdpic::serial
