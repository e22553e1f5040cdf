// lcdpic test --port P [--baud B] --size WxH: the window's link test from a
// script. Exit 0 when the board echoed the panel's code, 1 when it did not,
// 3 when the port cannot be opened.
#include <iostream>
#include <memory>
#include <string>

#include "board_link.h"
#include "commands.h"
#include "protocol/com_test_cmd.h"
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
  device.FBaudRate = options.Baud;
  device.FSendDelay = kWindowSendDelayMs;
  if (!device.OpenPort(options.Port)) {
    std::cerr << kPortOpenFailedText << ' ' << options.Port << '\n';
    return kExitPort;
  }
  protocol::TComTestCmd command(device);
  command.FLcdSizeCode = *protocol::LcdSizeCode(options.Size);
  const bool passed = command.Execute();
  std::cout << (passed ? kLinkPassedText : kLinkFailedText) << '\n';
  return passed ? kExitOk : kExitFailed;
}

}  // namespace

void AddTestCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TTestOptions>();
  CLI::App* test = root.add_subcommand(
      "test", "Run the link test: the board must echo the code of the panel size");
  test->add_option("--port", options->Port, "Serial port path")->required();
  test->add_option("--baud", options->Baud, "Baud rate")->capture_default_str()->check(BaudRateValidator());
  test->add_option("--size", options->Size, "Panel size: 320x240, 480x272, 640x480, 800x480 or 800x600")
      ->required()
      ->check(LcdSizeValidator());
  test->callback([options, &status] { status = RunTest(*options); });
}

}  // namespace lcdpic::cli
