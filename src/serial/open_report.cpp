#include "serial/open_report.h"

#include <cerrno>

#include "serial/comm.h"

namespace lcdpic::serial {
namespace {

TOpenProblem Classify(std::int32_t code, const platform::OsError& error) {
  switch (code) {
    case kOpenAlreadyOpen:
      return TOpenProblem::kAlreadyOpen;
    case kOpenNotCharDevice:
      return TOpenProblem::kNotTerminal;
    case kOpenBadSettings:
      return TOpenProblem::kSettings;
    default:
      break;
  }
  switch (error.number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return TOpenProblem::kMissing;
    case EACCES:
    case EPERM:
      return TOpenProblem::kNoPermission;
    case EBUSY:
    case EWOULDBLOCK:  // the exclusive lock another open of ours holds
      return TOpenProblem::kBusy;
    case EISDIR:
    case ENOTTY:
      return TOpenProblem::kNotTerminal;
    default:
      return TOpenProblem::kOther;
  }
}

}  // namespace

TOpenReport DescribeOpenFailure(std::int32_t code, const std::string& path,
                                const platform::OsError& error) {
  TOpenReport report;
  report.Code = code;
  report.Path = path;
  report.Error = error;
  report.Problem = Classify(code, error);
  if (report.Problem == TOpenProblem::kNoPermission) {
    report.Group = platform::GroupNotJoined(path).value_or("");
  } else if (report.Problem == TOpenProblem::kBusy) {
    report.Holders = platform::DeviceHolders(path);
  }
  return report;
}

}  // namespace lcdpic::serial
