// Why a port did not open, in facts the programs phrase for their operator:
// the system's error at the failing call, what kind of trouble it is, and
// what the system can tell beyond it (the group that owns a device we may
// not use, the processes that hold a busy one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_access.h"
#include "serial/comm.h"

namespace lcdpic::serial {

enum class TOpenProblem : std::uint8_t {
  kNone,          // the open succeeded
  kAlreadyOpen,   // the component had the port open already
  kMissing,       // no such device (unplugged, or a wrong name)
  kNoPermission,  // the device's permissions refuse us
  kBusy,          // another open holds the device
  kNotTerminal,   // a regular file, a directory, /dev/null: no serial line
  kSettings,      // the device refused the line settings
  kOther,         // anything else; Error says what
};

struct TOpenReport {
  TOpenStatus Status;           // which step failed, and the system's error at it
  std::string Path;             // the device path that was opened
  TOpenProblem Problem = TOpenProblem::kNone;
  std::string Group;            // kNoPermission: the owning group we are not in
  std::vector<platform::DeviceHolder> Holders;  // kBusy: who holds the device
  std::uint32_t RequestedRate = 0;  // after a good open: the rate asked for
  std::uint32_t RateInUse = 0;      // and the rate the line runs at
};

// The report of a failed open of `path`; looks up the group or the holders
// where they help.
TOpenReport DescribeOpenFailure(const TOpenStatus& status, const std::string& path);

}  // namespace lcdpic::serial
