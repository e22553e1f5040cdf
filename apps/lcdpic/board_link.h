// What `lcdpic test`, `lcdpic send` and `lcdpic list` share: the window's
// defaults for the line, the port opened by path or by a virtual port's name
// with the reason in English when it will not open, the checks of the --size
// and --baud options, and the command line's own message boxes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include <CLI/CLI.hpp>

#include "download/board_session.h"
#include "protocol/constants.h"
#include "protocol/failure.h"
#include "serial/line_profile.h"
#include "serial/open_report.h"

namespace lcdpic::cli {

// The window starts at 128000 baud.
inline constexpr std::int32_t kWindowBaudRate = serial::kDefaultBaudRate;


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

// Says on `err` why the session's port did not open ("lcdpic: " and
// OpenFailureText), or, after a good open, a baud rate the line cannot run
// at; false when it did not open.
bool ReportOpened(const download::TSessionEvent& opened, std::ostream& err);

// "PATH: the port was lost (read: Input/output error)", for a line that went
// away, with the system's reason when it gave one.
std::string PortLostText(const std::string& path, const platform::OsError& cause);
// Why the session's link test for the panel `size` failed: the port was
// lost, or "link test for 800x480 failed: " and the failure's own words (no
// reply, the code echoed instead, a line that took nothing).
std::string LinkFailedText(const download::TSessionEvent& tested, const std::string& size);

// A framing, parity or overrun error on the line, on `err`: each distinct
// text once per run.
void TellLineError(std::uint32_t errors, std::ostream& err);

// Accepts whole numbers from kMinBaudRate to kMaxBaudRate.
CLI::Validator BaudRateValidator();

}  // namespace lcdpic::cli
