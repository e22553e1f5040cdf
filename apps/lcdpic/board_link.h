// What `lcdpic test`, `lcdpic send` and `lcdpic list` share: the window's
// defaults for the line, the port opened by path or by a virtual port's name
// with the reason in English when it will not open, the checks of the --size
// and --baud options, and the command line's own message boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

#include "protocol/constants.h"
#include "protocol/failure.h"
#include "serial/line_profile.h"
#include "serial/open_report.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::cli {

// The window starts at 128000 baud and pauses 10 ms after each written piece.
inline constexpr std::int32_t kWindowBaudRate = serial::kDefaultBaudRate;
inline constexpr std::int32_t kWindowSendDelayMs = 10;


// The picture numbers the board keeps pictures under.
using protocol::kMaxPictureNumber;
using protocol::kMinPictureNumber;

// From the slowest rate a tty knows to the fastest a common adapter runs.
inline constexpr std::int64_t kMinBaudRate = 50;
inline constexpr std::int64_t kMaxBaudRate = 4000000;

// Accepts only the five panel sizes the board knows, as "WxH".
CLI::Validator LcdSizeValidator();
// The same, also in the window's form "320 X 240", which it turns into
// "320x240"; for options added with transform().
CLI::Validator LcdSizeTransformer();

// Why a port did not open, in one English line without the program's name:
// "cannot open /dev/ttyS0: Permission denied (open); ...".
std::string OpenFailureText(const serial::TOpenReport& report);

// Opens `port` (a path, or a name that ResolvePortName knows) on `device`.
// On failure writes "lcdpic: " and OpenFailureText to `err` and returns
// false; on success notes on `err` a baud rate the device cannot run at.
bool OpenBoardPort(serial::TCommDevice& device, const std::string& port, std::ostream& err);

// The link test for the panel code `code`: Kind None when the board echoed
// it, else why not. When the board answered nothing it is run once more
// after the board's payload timeout: a board left waiting for the rest of a
// picture that was stopped takes the first frame as payload and gives that
// picture up only then. `stopped` ends the wait early (Ctrl-C).
protocol::TFailure RunLinkTest(serial::TCommDevice& device, std::uint8_t code,
                               const std::function<bool()>& stopped);

// "PATH: the port was lost (read: Input/output error)", for a device whose
// line went away, with the system's reason when it gave one.
std::string PortLostText(serial::TCommDevice& device);
// Why the link test on `device` for the panel `size` failed: the port was
// lost, or "link test for 800x480 failed: " and the failure's own words (no
// reply, the code echoed instead, a line that took nothing).
std::string LinkFailedText(serial::TCommDevice& device, const std::string& size,
                           const protocol::TFailure& failure);

// The serial layer's message boxes as lines on standard error, each
// distinct text once per run.
void InstallMessageBoxes();

// Accepts whole numbers from kMinBaudRate to kMaxBaudRate.
CLI::Validator BaudRateValidator();

}  // namespace lcdpic::cli
