/*
 * Forwards the platform's tick count and sleep to the Windows calls.
 */
#include "platform/ticks.h"

#include "platform/windows_api.h"

namespace lcdpic::platform {

std::uint32_t GetTickCount() { return ::GetTickCount(); }

void Sleep(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace lcdpic::platform
