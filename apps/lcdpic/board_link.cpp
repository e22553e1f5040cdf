#include "board_link.h"

#include <string>

#include "protocol/lcd_size.h"

namespace lcdpic::cli {

CLI::Validator LcdSizeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (protocol::LcdSizeCode(text)) return {};
        return "not a panel size: " + text + " (320x240, 480x272, 640x480, 800x480 or 800x600)";
      },
      "WxH");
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
