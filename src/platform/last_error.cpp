// The last-error code that stands for an errno value, shared by every
// system: the C library's errno exists everywhere.
#include "platform/last_error.h"

#include <cerrno>

namespace lcdpic::platform {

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
