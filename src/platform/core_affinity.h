// Which processor cores a thread may run on. A transfer's acknowledgement
// passes through three threads (reader, the waiting thread, writer) before
// the next packet leaves, and between packets all three sleep. Waking a
// thread on a core that has gone to sleep costs tens of microseconds on a
// desktop and up to milliseconds on a virtual machine, several times per
// packet; kept on one core, the chain runs at the line's pace. The tool's
// own work in a transfer is a small share of one core, so nothing is lost.
// Refusals (a system that does not let a process choose) are ignored: the
// transfer is only slower.
#pragma once

#include <cstdint>
#include <vector>

namespace lcdpic::platform {

// A set of cores; empty when the system did not say.
struct CoreMask {
  std::vector<std::uint64_t> Words;

  bool Empty() const;
  int Count() const;
  friend bool operator==(const CoreMask&, const CoreMask&) = default;
};

// The cores the calling thread may run on.
CoreMask CallerCores();
// The one core the calling thread runs on at this moment.
CoreMask CallerCurrentCore();
// False when the system refused (or the mask is empty).
bool SetCallerCores(const CoreMask& mask);

}  // namespace lcdpic::platform
