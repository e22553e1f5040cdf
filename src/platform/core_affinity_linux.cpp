/*
 * Linux backend: converts between CoreMask words and cpu_set_t one bit at a time, and reads or
 * sets the calling thread's cores with sched_getaffinity, sched_getcpu and sched_setaffinity,
 * where pid 0 means the caller.
 */
#include "platform/core_affinity.h"

#include <sched.h>

#include "platform/core_affinity_native.h"

namespace lcdpic::platform {
namespace {

constexpr std::size_t kBitsPerWord = 64;

}  // namespace

namespace detail {

CoreMask FromCpuSet(const cpu_set_t& set) {
  CoreMask mask;
  // Trailing zero words are dropped after the loop, so equal sets give equal masks; for example,
  // only core 3 set leaves a single word holding 8.
  mask.Words.assign(CPU_SETSIZE / kBitsPerWord, 0);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask.Words[cpu / kBitsPerWord] |= std::uint64_t{1} << (cpu % kBitsPerWord);
  }
  while (!mask.Words.empty() && mask.Words.back() == 0) mask.Words.pop_back();
  return mask;
}

cpu_set_t ToCpuSet(const CoreMask& mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Cores past CPU_SETSIZE, or past the mask's last word, are left out.
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && cpu / kBitsPerWord < mask.Words.size(); ++cpu) {
    if ((mask.Words[cpu / kBitsPerWord] >> (cpu % kBitsPerWord)) & 1U) CPU_SET(cpu, &set);
  }
  return set;
}

}  // namespace detail

CoreMask CallerCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
  return detail::FromCpuSet(set);
}

CoreMask CallerCurrentCore() {
  const int cpu = sched_getcpu();
  // A failed sched_getcpu returns -1, which gives the empty mask.
  if (cpu < 0 || cpu >= CPU_SETSIZE) return {};
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(static_cast<std::size_t>(cpu), &set);
  return detail::FromCpuSet(set);
}

bool SetCallerCores(const CoreMask& mask) {
  if (mask.Empty()) return false;
  const cpu_set_t set = detail::ToCpuSet(mask);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace lcdpic::platform
