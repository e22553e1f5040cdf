// What `lcdpic test` and `lcdpic send` share: the window's defaults for the
// line, its texts for the link, and the check of a --size option.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

#include "serial/line_profile.h"

namespace lcdpic::cli {

// The window starts at 128000 baud and pauses 10 ms after each written piece.
inline constexpr std::int32_t kWindowBaudRate = serial::kDefaultBaudRate;
inline constexpr std::int32_t kWindowSendDelayMs = 10;

inline constexpr const char* kPortOpenFailedText = "打开端口失败!";
inline constexpr const char* kLinkPassedText = "通信成功!";
inline constexpr const char* kLinkFailedText = "通信失败!";

// Accepts only the five panel sizes the board knows, as "WxH".
CLI::Validator LcdSizeValidator();

}  // namespace lcdpic::cli
