/*
 * Sorts an errno from a failed open into the kind of trouble the hints describe; any number not
 * listed here is kOther.
 */
#include <cerrno>

#include "serial/open_problem.h"

namespace lcdpic::serial {

TOpenProblem ProblemOfSystemError(const platform::OsError& error) {
  switch (error.number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return TOpenProblem::kMissing;
    case EACCES:
    case EPERM:
      return TOpenProblem::kNoPermission;
    case EBUSY:
    case EWOULDBLOCK:  // the exclusive lock another open of ours holds
      return TOpenProblem::kBusy;
    case EISDIR:
    // A directory or a file that is not a terminal.
    case ENOTTY:
      return TOpenProblem::kNotTerminal;
    default:
      return TOpenProblem::kOther;
  }
}

}  // namespace lcdpic::serial
