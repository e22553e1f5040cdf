// Core masks on Windows: one processor group of up to 64 cores, which is
// what a desktop has.
#include "platform/core_affinity.h"

#include "platform/windows_api.h"

namespace lcdpic::platform {

CoreMask CallerCores() {
  // The system tells a thread's mask only as the old value when setting a
  // new one, so the process's mask is set and the old one put back.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return {};
  const DWORD_PTR mine = SetThreadAffinityMask(GetCurrentThread(), process);
  if (mine == 0) return {};
  (void)SetThreadAffinityMask(GetCurrentThread(), mine);
  return CoreMask{{static_cast<std::uint64_t>(mine)}};
}

CoreMask CallerCurrentCore() {
  const DWORD core = GetCurrentProcessorNumber();
  if (core >= 64) return {};
  return CoreMask{{std::uint64_t{1} << core}};
}

bool SetCallerCores(const CoreMask& mask) {
  if (mask.Empty()) return false;
  const auto cores = static_cast<DWORD_PTR>(mask.Words.front());
  return cores != 0 && SetThreadAffinityMask(GetCurrentThread(), cores) != 0;
}

}  // namespace lcdpic::platform
