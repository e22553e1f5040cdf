// lcdpic test --port P [--baud B] --size WxH: the window's link test from a
// script (tried once more when the board answered nothing, see RunLinkTest).
// Exit 0 when the board echoed the panel's code; 3 when it did not (no
// reply, another code, a line that took nothing: the reason on standard
// error), when the port cannot be opened or when the port was lost during
// the test; 128 plus the signal when Ctrl-C, SIGTERM, SIGQUIT or SIGHUP
// stopped it (130 for Ctrl-C), after saying so.
#include <iostream>
#include <memory>
#include <string>

#include "board_link.h"
#include "commands.h"
#include "interrupts.h"
#include "protocol/lcd_size.h"
#include "serial/comm_device.h"

namespace lcdpic::cli {
namespace {

struct TTestOptions {
  std::string Port;
  std::int32_t Baud = kWindowBaudRate;
  std::string Size;
};

int RunTest(const TTestOptions& options) {
  serial::TCommDevice device("", false);
  device.SetBaudRate(options.Baud);
  device.SetSendDelay(kWindowSendDelayMs);
  if (!OpenBoardPort(device, options.Port, std::cerr)) {
    return kExitPort;
  }
  // A stop signal ends the test at its next step, and the port is closed
  // with the settings it had given back.
  TInterruptGuard interrupts;
  const protocol::TFailure failure =
      RunLinkTest(device, *protocol::LcdSizeCode(options.Size), [] { return Interrupted(); });
  if (failure.Kind == protocol::TFailureKind::None) {
    std::cout << "link test passed\n";
    return kExitOk;
  }
  if (Interrupted()) {
    std::cerr << "lcdpic: link test stopped\n";
    return InterruptedStatus();
  }
  std::cerr << "lcdpic: " << LinkFailedText(device, options.Size, failure) << '\n';
  return kExitPort;
}

}  // namespace

void AddTestCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TTestOptions>();
  CLI::App* test = root.add_subcommand(
      "test", "Run the link test: the board must echo the code of the panel size");
  test->add_option("--port", options->Port, "Serial port: a path, or a name that lcdpic ports shows")
      ->required();
  test->add_option("--baud", options->Baud, "Baud rate")->capture_default_str()->check(BaudRateValidator());
  test->add_option("--size", options->Size,
                   "Panel size: " + protocol::PanelListText() + " (or \"320 X 240\")")
      ->required()
      ->transform(LcdSizeTransformer());
  test->callback([options, &status] { status = RunTest(*options); });
}

}  // namespace lcdpic::cli
