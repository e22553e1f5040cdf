// The thread's last error on Windows is the system's own, so the codes the
// platform tests for (1816 for a full queue, 6 for a closed handle) are the
// ones the system sets.
#include "platform/last_error.h"

#include "platform/os_error_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

std::uint32_t GetLastError() { return ::GetLastError(); }

void SetLastError(std::uint32_t code) { ::SetLastError(code); }

std::string LastErrorText(std::uint32_t code) { return code == 0 ? "" : SystemErrorText(code); }

}  // namespace lcdpic::platform
