// What `lcdpic test`, `lcdpic send` and `lcdpic list` share: the window's
// defaults for the line, its texts for the link, the board's picture
// numbers, and the checks of the --size and --baud options.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

namespace lcdpic::cli {

// The window starts at 128000 baud and pauses 10 ms after each written piece.
inline constexpr std::int32_t kWindowBaudRate = 128000;
inline constexpr std::int32_t kWindowSendDelayMs = 10;

inline constexpr const char* kPortOpenFailedText = "打开端口失败!";
inline constexpr const char* kLinkPassedText = "通信成功!";
inline constexpr const char* kLinkFailedText = "通信失败!";

// The picture numbers the board keeps pictures under.
inline constexpr int kMinPictureNumber = 1;
inline constexpr int kMaxPictureNumber = 255;

// From the slowest rate a tty knows to the fastest a common adapter runs.
inline constexpr std::int64_t kMinBaudRate = 50;
inline constexpr std::int64_t kMaxBaudRate = 4000000;

// Accepts only the five panel sizes the board knows, as "WxH".
CLI::Validator LcdSizeValidator();
// Accepts whole numbers from kMinBaudRate to kMaxBaudRate.
CLI::Validator BaudRateValidator();

}  // namespace lcdpic::cli
