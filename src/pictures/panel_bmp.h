// A panel-sized 24-bit BMP of what the panel will show: the RGB565 payload
// expanded back to 8 bits per channel. Added to the window's list as an
// ordinary picture, it packs to exactly the same payload again, since each
// expanded channel keeps its level in its top bits.
#pragma once

#include <cstdint>
#include <vector>

namespace lcdpic::pictures {

// The file's bytes: 54-byte headers, rows bottom-up padded to 4 bytes.
std::vector<std::uint8_t> PanelBmpBytes(const std::vector<std::uint8_t>& payload, int width, int height);

}  // namespace lcdpic::pictures
