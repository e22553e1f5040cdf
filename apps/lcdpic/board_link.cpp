#include "board_link.h"

#include <string>

#include "protocol/lcd_size.h"

namespace lcdpic::cli {

CLI::Validator LcdSizeValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (protocol::LcdSizeCode(text)) return {};
        return "not a panel size: " + text + " (" + protocol::PanelListText() + ")";
      },
      "WxH");
}

}  // namespace lcdpic::cli
