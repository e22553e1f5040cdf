#include "board_link.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "platform/message_box.h"
#include "platform/wait_until.h"
#include "protocol/com_test_cmd.h"
#include "protocol/lcd_size.h"
#include "serial/comm_device.h"
#include "serial/port_list.h"

namespace lcdpic::cli {
namespace {

std::string NotPanelSize(const std::string& text) {
  return "not a panel size: " + text + " (" + protocol::PanelListText() + ")";
}

std::string Holders(const std::vector<platform::DeviceHolder>& holders) {
  std::string text;
  for (const platform::DeviceHolder& holder : holders) {
    if (!text.empty()) text += ", ";
    text += "process " + std::to_string(holder.pid);
    if (!holder.name.empty()) text += " (" + holder.name + ")";
  }
  return text;
}

// What a person can do about it, where the system tells us enough.
std::string Hint(const serial::TOpenReport& report) {
  using serial::TOpenProblem;
  switch (report.Problem) {
    case TOpenProblem::kMissing:
      return "no such port; is the adapter plugged in and the name right? (lcdpic ports lists them)";
    case TOpenProblem::kNoPermission:
      return report.Group.empty() ? std::string()
                                  : "you are not in the group '" + report.Group +
                                        "' that owns the device; join it and log in again";
    case TOpenProblem::kBusy:
      return report.Holders.empty() ? "held by another program"
                                    : "held by " + Holders(report.Holders);
    case TOpenProblem::kNotTerminal:
      return "not a serial port";
    case TOpenProblem::kSettings:
      return "the device refused the line settings";
    case TOpenProblem::kAlreadyOpen:
      return "the port is open already";
    case TOpenProblem::kNone:
    case TOpenProblem::kOther:
      break;
  }
  return {};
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
        compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
        if (!protocol::LcdSizeCode(compact)) return NotPanelSize(text);
        text = compact;
        return {};
      },
      "WxH");
}

std::string OpenFailureText(const serial::TOpenReport& report) {
  std::string text = "cannot open " + report.Path;
  if (report.Error) {
    text += ": " + report.Error.text + " (" + report.Error.call + ")";
  }
  if (const std::string hint = Hint(report); !hint.empty()) {
    text += "; " + hint;
  }
  return text;
}

bool OpenBoardPort(serial::TCommDevice& device, const std::string& port, std::ostream& err) {
  if (!device.OpenPort(serial::ResolvePortName(port))) {
    err << "lcdpic: " << OpenFailureText(device.LastOpen()) << '\n';
    return false;
  }
  const serial::TOpenReport& opened = device.LastOpen();
  if (opened.RateInUse != opened.RequestedRate) {
    err << "lcdpic: " << opened.Path << " cannot run at " << opened.RequestedRate
        << " baud; the line runs at " << opened.RateInUse << '\n';
  }
  return true;
}

protocol::TFailure RunLinkTest(serial::TCommDevice& device, std::uint8_t code,
                               const std::function<bool()>& stopped) {
  for (int attempt = 1;; ++attempt) {
    protocol::TComTestCmd command(device);
    command.FLcdSizeCode = code;
    if (command.Execute()) return {};
    if (attempt == 2 || command.Failure().Kind != protocol::TFailureKind::NoEcho || stopped()) {
      return command.Failure();
    }
    (void)platform::WaitUntil(stopped, protocol::kBoardPayloadTimeoutMs);
    if (stopped()) return {protocol::TFailureKind::Stopped};
  }
}

std::string PortLostText(const serial::TCommDevice& device, const protocol::TFailure& failure) {
  protocol::TFailure lost{protocol::TFailureKind::PortLost};
  if (failure.Kind == protocol::TFailureKind::PortLost) lost.Cause = failure.Cause;
  return device.LastOpen().Path + ": " + lost.Text();
}

std::string LinkFailedText(const serial::TCommDevice& device, const std::string& size,
                           const protocol::TFailure& failure) {
  if (failure.Kind == protocol::TFailureKind::PortLost || device.PortLost()) {
    return PortLostText(device, failure);
  }
  return "link test for " + size + " failed: " + failure.Text();
}

void InstallMessageBoxes() {
  platform::SetMessageBoxHandler([](std::string_view text) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> shown;
    std::lock_guard lock(mutex);
    if (shown.insert(std::string(text)).second) {
      std::cerr << "lcdpic: " << text << '\n';
    }
  });
}

CLI::Validator BaudRateValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::int64_t rate = 0;
        if (CLI::detail::lexical_cast(text, rate) && rate >= kMinBaudRate && rate <= kMaxBaudRate) return {};
        return "not a baud rate: " + text + " (" + std::to_string(kMinBaudRate) + " to " +
               std::to_string(kMaxBaudRate) + ")";
      },
      "BAUD");
}

}  // namespace lcdpic::cli
