// The last-error code that stands for an errno value, and the failure kept
// beside the code, shared by every system: the C library's errno exists
// everywhere.
#include "platform/last_error.h"

#include <cerrno>
#include <utility>

namespace lcdpic::platform {
namespace {

// The failure given with the code, and the code it was given with: a later
// SetLastError (also the system's own, on Windows) leaves another code, and
// the kept failure no longer applies.
thread_local OsError t_why;
thread_local std::uint32_t t_why_code = kErrorSuccess;

}  // namespace

// The code is set last and restored after reading: on Windows, reaching a
// thread-local or asking the system for a text may clear the system's own
// last error, which is the code.
void SetLastError(std::uint32_t code, OsError why) {
  t_why = std::move(why);
  t_why_code = code;
  SetLastError(code);
}

OsError LastOsError() {
  const std::uint32_t code = GetLastError();
  if (code == kErrorSuccess) return {};
  OsError why = code == t_why_code && t_why ? t_why
                                            : OsError{static_cast<int>(code), "", LastErrorText(code)};
  SetLastError(code);
  return why;
}

std::uint32_t ErrorFromErrno(int errnum) {
  switch (errnum) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EBUSY:
    case EWOULDBLOCK:
      return kErrorSharingViolation;
    case EINVAL:
    case ENOTTY:
      return kErrorInvalidParameter;
    case ETIMEDOUT:
      return kErrorTimeout;
    case ECANCELED:
      return kErrorOperationAborted;
    default:
      return kErrorGenFailure;
  }
}

}  // namespace lcdpic::platform
