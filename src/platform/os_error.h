// An operating-system failure captured where it happened: the call that
// failed, its errno and the errno's text. Libraries return these; the caller
// decides what the operator sees.
#pragma once

#include <string>

namespace lcdpic::platform {

struct OsError {
  int number = 0;     // errno at the failing call; 0 when nothing failed
  std::string call;   // the failing call, e.g. "open" or "tcsetattr"
  std::string text;   // strerror text of `number`

  explicit operator bool() const { return number != 0 || !call.empty(); }
};

// Captures the current errno for `call`.
OsError CaptureErrno(const char* call);

// Stores CaptureErrno(call) in *error when error is not null; returns the
// captured errno so callers can map it further.
int CaptureErrnoTo(OsError* error, const char* call);

// True when `error` says the handle was closed under the call (EBADF, the
// invalid handle of Windows): the closing side ended it on purpose.
bool HandleWasClosed(const OsError& error);

}  // namespace lcdpic::platform
