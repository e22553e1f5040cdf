/*
 * Builds the report of a failed open. Problems the component itself detects are classified
 * directly and the rest from the system error. Only a permission or busy problem gets the extra
 * lookup of group or holders.
 */
#include "serial/open_report.h"

#include "serial/comm.h"
#include "serial/open_problem.h"

namespace lcdpic::serial {
namespace {

TOpenProblem Classify(const TOpenStatus& status) {
  switch (status.Kind) {
    case TOpenError::AlreadyOpen:
      return TOpenProblem::kAlreadyOpen;
    case TOpenError::NotCharDevice:
      return TOpenProblem::kNotTerminal;
    case TOpenError::BadSettings:
      return TOpenProblem::kSettings;
    default:
      break;
  }
  return ProblemOfSystemError(status.Cause);
}

}  // namespace

TOpenReport DescribeOpenFailure(const TOpenStatus& status, const std::string& path) {
  TOpenReport report;
  report.Status = status;
  report.Path = path;
  report.Problem = Classify(status);
  if (report.Problem == TOpenProblem::kNoPermission) {
    // An unknown group leaves Group empty, which makes OpenFailureHint return nothing for this
    // problem.
    report.Group = platform::GroupNotJoined(path).value_or("");
  } else if (report.Problem == TOpenProblem::kBusy) {
    report.Holders = platform::DeviceHolders(path);
  }
  return report;
}

}  // namespace lcdpic::serial
