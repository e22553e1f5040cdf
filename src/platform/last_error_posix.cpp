// The thread's last error on POSIX, where the system keeps none in this
// numbering: one value per thread, set by the platform calls that fail.
#include "platform/last_error.h"

namespace lcdpic::platform {
namespace {
thread_local std::uint32_t t_last_error = kErrorSuccess;
}

std::uint32_t GetLastError() { return t_last_error; }

void SetLastError(std::uint32_t code) { t_last_error = code; }

// Only the codes this layer sets itself; a failing system call leaves its
// errno text with the code instead.
std::string LastErrorText(std::uint32_t code) {
  switch (code) {
    case kErrorSuccess:
      return "";
    case kErrorFileNotFound:
      return "no such device";
    case kErrorAccessDenied:
      return "access denied";
    case kErrorInvalidHandle:
      return "the port is closed";
    case kErrorNotEnoughMemory:
      return "not enough memory";
    case kErrorSharingViolation:
      return "the device is in use";
    case kErrorInvalidParameter:
      return "the device refused the request";
    case kErrorOperationAborted:
      return "the operation was cancelled";
    case kErrorInvalidWindowHandle:
      return "the notification target is gone";
    case kErrorTimeout:
      return "timed out";
    case kErrorInvalidThreadId:
      return "the thread has ended";
    case kErrorNotEnoughQuota:
      return "the queue is full";
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace lcdpic::platform
