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

}  // namespace lcdpic::cli
