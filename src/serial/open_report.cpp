#include "serial/open_report.h"

#include "serial/comm.h"
#include "serial/open_problem.h"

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
  return ProblemOfSystemError(error);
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
