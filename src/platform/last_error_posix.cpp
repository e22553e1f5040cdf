// The thread's last error on POSIX, where the system keeps none in this
// numbering: one value per thread, set by the platform calls that fail.
#include "platform/last_error.h"

namespace lcdpic::platform {
namespace {
thread_local std::uint32_t t_last_error = kErrorSuccess;
}

std::uint32_t GetLastError() { return t_last_error; }

void SetLastError(std::uint32_t code) { t_last_error = code; }

}  // namespace lcdpic::platform
