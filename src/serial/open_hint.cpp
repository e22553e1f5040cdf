/*
 * Builds the operator hint for a failed open by scanning a fixed table of rows, each keyed by a
 * problem kind and the facts it needs. The first row that applies is filled with the report's
 * group or holders. Problems with no applying row, such as kOther, kNone or kNoPermission with no
 * known group, give an empty string.
 */
#include "serial/open_hint.h"

#include <array>
#include <string_view>

namespace lcdpic::serial {
namespace {

// Which facts beyond the problem a row needs.
enum class TFacts {
  None,
  Group,      // the owning group is known
  Holders,    // some holder of the device is known
  NoHolders,  // busy, but nobody could be named
};

struct THint {
  TOpenProblem Problem;
  TFacts Facts;
  // "{group}" and "{holders}" stand for the facts.
  const char* Window;
  const char* CommandLine;
};

// Order is search order; the two kBusy rows exclude each other, so exactly one applies to a busy
// report.
constexpr std::array kHints{
    THint{TOpenProblem::kMissing, TFacts::None, "没有这个端口：请检查适配器是否已插上、端口名是否正确。",
          "no such port; is the adapter plugged in and the name right? (lcdpic ports lists them)"},
    THint{TOpenProblem::kNoPermission, TFacts::Group,
          "当前用户不在拥有该设备的用户组“{group}”中，请加入该组后重新登录。",
          "you are not in the group '{group}' that owns the device; join it and log in again"},
    THint{TOpenProblem::kBusy, TFacts::Holders, "端口正被其他程序占用：{holders}。", "held by {holders}"},
    THint{TOpenProblem::kBusy, TFacts::NoHolders, "端口正被其他程序占用。", "held by another program"},
    THint{TOpenProblem::kNotTerminal, TFacts::None, "这不是串口设备。", "not a serial port"},
    THint{TOpenProblem::kSettings, TFacts::None, "设备不接受串口参数设置。", "the device refused the line settings"},
    THint{TOpenProblem::kAlreadyOpen, TFacts::None, "端口已被打开!", "the port is open already"},
};

// "进程 12 (minicom)、进程 40" or "process 12 (minicom), process 40".
std::string HolderList(const std::vector<platform::DeviceHolder>& holders, THintLanguage language) {
  const bool window = language == THintLanguage::Window;
  std::string text;
  for (const platform::DeviceHolder& holder : holders) {
    // The separator goes before every holder but the first.
    if (!text.empty()) text += window ? "、" : ", ";
    text += (window ? "进程 " : "process ") + std::to_string(holder.pid);
    if (!holder.name.empty()) text += " (" + holder.name + ")";
  }
  return text;
}

bool Applies(const THint& hint, const TOpenReport& report) {
  if (hint.Problem != report.Problem) return false;
  switch (hint.Facts) {
    case TFacts::None:
      return true;
    case TFacts::Group:
      return !report.Group.empty();
    case TFacts::Holders:
      return !report.Holders.empty();
    case TFacts::NoHolders:
      return report.Holders.empty();
  }
  // Reached only for a TFacts value outside the enumerators.
  return false;
}

void Fill(std::string& text, std::string_view field, const std::string& value) {
  // Only the first occurrence is replaced; each template names a field at most once, and a
  // template without the field is left as it is.
  if (const std::size_t at = text.find(field); at != std::string::npos) text.replace(at, field.size(), value);
}

}  // namespace

std::string OpenFailureHint(const TOpenReport& report, THintLanguage language) {
  for (const THint& hint : kHints) {
    if (!Applies(hint, report)) continue;
    // The holder list is built even for rows without {holders}, where Fill finds nothing to
    // replace.
    std::string text = language == THintLanguage::Window ? hint.Window : hint.CommandLine;
    Fill(text, "{group}", report.Group);
    Fill(text, "{holders}", HolderList(report.Holders, language));
    return text;
  }
  return {};
}

}  // namespace lcdpic::serial
