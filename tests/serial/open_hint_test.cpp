// The open-failure hints, each problem in both front ends' words.
#include "serial/open_hint.h"

#include <gtest/gtest.h>

namespace lcdpic::serial {
namespace {

// One problem report with the exact hint each front end must give for it; an empty expected string
// means that front end offers no hint for that report.
struct THintCase {
  const char* Name;
  TOpenReport Report;
  const char* Window;
  const char* CommandLine;
};

// Fills a report with only what a row needs: the group and holder list default to empty and are
// moved in.
TOpenReport Report(TOpenProblem problem, std::string group = {}, std::vector<platform::DeviceHolder> holders = {}) {
  TOpenReport report;
  report.Problem = problem;
  report.Group = std::move(group);
  report.Holders = std::move(holders);
  return report;
}

TEST(OpenFailureHint, SaysTheSameInTheWindowAndOnTheCommandLine) {
  // Holders appear in the given order as process number and name, and an empty name, as for
  // process 40, drops the bracketed part; a busy report with no holders falls back to a generic
  // sentence.
  const THintCase cases[] = {
      {"missing", Report(TOpenProblem::kMissing), "没有这个端口：请检查适配器是否已插上、端口名是否正确。",
       "no such port; is the adapter plugged in and the name right? (lcdpic ports lists them)"},
      {"not in the group", Report(TOpenProblem::kNoPermission, "dialout"),
       "当前用户不在拥有该设备的用户组“dialout”中，请加入该组后重新登录。",
       "you are not in the group 'dialout' that owns the device; join it and log in again"},
      {"refused, group unknown", Report(TOpenProblem::kNoPermission), "", ""},
      {"held by two", Report(TOpenProblem::kBusy, {}, {{12, "minicom"}, {40, ""}}),
       "端口正被其他程序占用：进程 12 (minicom)、进程 40。", "held by process 12 (minicom), process 40"},
      {"held by nobody named", Report(TOpenProblem::kBusy), "端口正被其他程序占用。", "held by another program"},
      {"not a terminal", Report(TOpenProblem::kNotTerminal), "这不是串口设备。", "not a serial port"},
      {"settings refused", Report(TOpenProblem::kSettings), "设备不接受串口参数设置。",
       "the device refused the line settings"},
      {"open already", Report(TOpenProblem::kAlreadyOpen), "端口已被打开!", "the port is open already"},
      {"anything else", Report(TOpenProblem::kOther), "", ""},
  };
  for (const THintCase& c : cases) {
    // The row name marks which case failed.
    EXPECT_EQ(OpenFailureHint(c.Report, THintLanguage::Window), c.Window) << c.Name;
    EXPECT_EQ(OpenFailureHint(c.Report, THintLanguage::CommandLine), c.CommandLine) << c.Name;
  }
}

}  // namespace
}  // namespace lcdpic::serial
