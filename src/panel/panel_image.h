// Panel memory as a picture: the RGB565 words exactly as the payload gives
// them (high byte first on the wire), in Qt's own 16-bit 5-6-5 format, so
// no colour is rounded on the way to the screen.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "protocol/lcd_size.h"

namespace lcdpic::panel {

QImage PanelImage(const std::vector<std::uint8_t>& memory, protocol::TLcdSize panel);

}  // namespace lcdpic::panel
