// Conversions between CoreMask and the system's cpu_set_t, for the thread
// backend, which sets the cores of a thread other than the caller.
#pragma once

#include <sched.h>

#include "platform/core_affinity.h"

namespace lcdpic::platform::detail {

CoreMask FromCpuSet(const cpu_set_t& set);
cpu_set_t ToCpuSet(const CoreMask& mask);

}  // namespace lcdpic::platform::detail
