#include "platform/last_error.h"

#include <cerrno>

namespace lcdpic::platform {
namespace {
thread_local std::uint32_t t_last_error = kErrorSuccess;
}

std::uint32_t GetLastError() { return t_last_error; }

void SetLastError(std::uint32_t code) { t_last_error = code; }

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
