// On Windows a COM port that another program holds is refused with "access
// denied" (or a sharing violation): it is in use, not forbidden to us.
#include "platform/windows_api.h"
#include "serial/open_problem.h"

namespace lcdpic::serial {

TOpenProblem ProblemOfSystemError(const platform::OsError& error) {
  switch (static_cast<DWORD>(error.number)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
    case ERROR_DEVICE_NOT_CONNECTED:
      return TOpenProblem::kMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return TOpenProblem::kBusy;
    case ERROR_INVALID_FUNCTION:  // opened, but no communications device behind it
    case ERROR_DIRECTORY:
      return TOpenProblem::kNotTerminal;
    default:
      return TOpenProblem::kOther;
  }
}

}  // namespace lcdpic::serial
