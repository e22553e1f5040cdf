#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace lcdpic::platform {

OsError CaptureErrno(const char* call) {
  const int number = errno;
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling buffer.
  const char* text = strerror_r(number, buffer, sizeof buffer);
  return OsError{number, call, text};
}

int CaptureErrnoTo(OsError* error, const char* call) {
  const int number = errno;
  if (error != nullptr) {
    *error = CaptureErrno(call);
  }
  return number;
}

bool HandleWasClosed(const OsError& error) { return error.number == EBADF; }

}  // namespace lcdpic::platform
