/*
 * Turns the board session's results into the command line's English messages, and checks --size
 * and --baud text for CLI11. Both size checks refuse with one text that lists the known panels;
 * open, link and port-lost texts are built from the session event's report, failure and system
 * cause.
 */
#include "board_link.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "protocol/lcd_size.h"
#include "serial/comm_device.h"
#include "serial/open_hint.h"
#include "serial/port_list.h"

namespace lcdpic::cli {
namespace {

std::string NotPanelSize(const std::string& text) {
  return "not a panel size: " + text + " (" + protocol::PanelListText() + ")";
}

}  // namespace

CLI::Validator LcdSizeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (protocol::LcdSizeCode(text)) return {};
        return NotPanelSize(text);
      },
      "WxH");
}

CLI::Validator LcdSizeTransformer() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string compact = text;
        // Spaces are removed, so "320 X 240" becomes "320X240"; the option's text is replaced only
        // when that compact form is a known size, and a refusal quotes what was typed.
        compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
        if (!protocol::LcdSizeCode(compact)) return NotPanelSize(text);
        text = compact;
        return {};
      },
      "WxH");
}

std::string OpenFailureText(const serial::TOpenReport& report) {
  std::string text = "cannot open " + report.Path;
  if (report.Status.Cause) {
    text += ": " + report.Status.Cause.text + " (" + report.Status.Cause.call + ")";
  }
  // What a person can do about it, where the system tells us enough.
  if (const std::string hint = serial::OpenFailureHint(report, serial::THintLanguage::CommandLine); !hint.empty()) {
    text += "; " + hint;
  }
  return text;
}

bool ReportOpened(const download::TSessionEvent& opened, std::ostream& err) {
  if (!opened.Ok) {
    err << "lcdpic: " << OpenFailureText(opened.Open) << '\n';
    return false;
  }
  // A rate the line could not take is only a warning; the port counts as opened.
  if (opened.Open.RateInUse != opened.Open.RequestedRate) {
    err << "lcdpic: " << opened.Open.Path << " cannot run at " << opened.Open.RequestedRate
        << " baud; the line runs at " << opened.Open.RateInUse << '\n';
  }
  return true;
}

std::string PortLostText(const std::string& path, const platform::OsError& cause) {
  protocol::TFailure lost{protocol::TFailureKind::PortLost};
  lost.Cause = cause;
  return path + ": " + lost.Text();
}

std::string LinkFailedText(const download::TSessionEvent& tested, const std::string& size) {
  const protocol::TFailure& failure = tested.Failure;
  // The failure's own reason, when it is the lost port's, may be a refused
  // write's rather than the line's.
  if (failure.Kind == protocol::TFailureKind::PortLost) return tested.Open.Path + ": " + failure.Text();
  // The failure is of another kind, yet the session saw the port go away, so its own cause is
  // told.
  if (tested.PortLost) return PortLostText(tested.Open.Path, tested.Cause);
  return "link test for " + size + " failed: " + failure.Text();
}

void TellLineError(std::uint32_t errors, std::ostream& err) {
  // Kept for the whole run; insert's second member is false for a text already told, so repeats
  // stay silent.
  static std::set<std::string, std::less<>> told;
  const std::string text = serial::ReceiveErrorText(errors);
  if (told.insert(text).second) err << "lcdpic: " << text << '\n';
}

CLI::Validator BaudRateValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::int64_t rate = 0;
        // lexical_cast refuses non-numeric text or trailing characters; reading into 64 bits lets
        // a huge number fail the range check instead of wrapping.
        if (CLI::detail::lexical_cast(text, rate) && rate >= kMinBaudRate && rate <= kMaxBaudRate) return {};
        return "not a baud rate: " + text + " (" + std::to_string(kMinBaudRate) + " to " +
               std::to_string(kMaxBaudRate) + ")";
      },
      "BAUD");
}

}  // namespace lcdpic::cli
