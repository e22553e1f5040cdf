// Runs a piece of a test in a child process whose memory and processor time
// are bounded, so that a load that would read a huge file whole, or decode
// without end, fails the test instead of taking the machine with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lcdpic::testing {

struct TLimits {
  // Address space the child may add to what it has at the start (not set
  // under AddressSanitizer, which reserves terabytes of address space; the
  // peak below still catches a large read there).
  std::size_t MoreAddressSpace = std::size_t{256} << 20;
  int CpuSeconds = 60;  // the child is killed past this much processor time
};

struct TLimitedOutcome {
  bool Finished = false;  // false: killed, by a limit or otherwise
  std::string Result;     // what work returned, or "exception: <what>"
  std::size_t PeakGrowth = 0;  // how far resident memory rose above where it started, in bytes
  std::uint64_t BytesRead = 0;  // what the work's reads returned, in bytes (holes of sparse files too)
  std::string HowItEnded;      // for failure messages
};

// Whether a child's resident memory is its work's own: not under
// AddressSanitizer, whose shadow memory and quarantine of freed blocks add
// to it.
bool ResidentMemoryIsTheWorks();

TLimitedOutcome RunLimited(const std::function<std::string()>& work, const TLimits& limits = {});

}  // namespace lcdpic::testing
