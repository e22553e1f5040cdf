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

std::string PortLostText(serial::TCommDevice& device) {
  protocol::TFailure lost{protocol::TFailureKind::PortLost};
  lost.Cause = device.LineError();
  return device.LastOpen().Path + ": " + lost.Text();
}

std::string LinkFailedText(serial::TCommDevice& device, const std::string& size,
                           const protocol::TFailure& failure) {
  // The failure's own reason, when it is the lost port's, may be a refused
  // write's rather than the line's.
  if (failure.Kind == protocol::TFailureKind::PortLost) return device.LastOpen().Path + ": " + failure.Text();
  if (device.PortLost()) return PortLostText(device);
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
