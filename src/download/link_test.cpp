/*
 * Runs the panel-code echo test on one device at most twice, with a wait between the attempts that
 * a stop can end early, and returns the last attempt's failure, or Kind None on an echo.
 */
#include "download/link_test.h"

#include "platform/wait_until.h"
#include "protocol/com_test_cmd.h"
#include "serial/comm_device.h"

namespace lcdpic::download {

protocol::TFailure RunLinkTest(serial::TCommDevice& device, std::uint8_t code, const std::function<bool()>& stopped,
                               const TLinkTestLimits& limits) {
  for (int attempt = 1;; ++attempt) {
    protocol::TComTestCmd command(device);
    command.FLcdSizeCode = code;
    command.FEchoLimitMs = limits.EchoMs;
    if (command.Execute()) return {};
    // Only a first attempt that got no echo and was not stopped is tried again; any other failure
    // is returned unchanged.
    if (attempt == 2 || command.Failure().Kind != protocol::TFailureKind::NoEcho || stopped()) {
      return command.Failure();
    }
    (void)platform::WaitUntil(stopped, limits.RetryAfterMs);
    if (stopped()) return {protocol::TFailureKind::Stopped};
  }
}

}  // namespace lcdpic::download
