// What the panel will show, as a PNG file a person can look at: the RGB565
// payload expanded back to 8 bits per channel exactly as the board's panel
// draws it.
#pragma once

#include <cstdint>
#include <vector>

namespace lcdpic::pictures {

// payload: width x height RGB565 words, high byte first, rows from the top.
// Returns the PNG file's bytes; throws TLoadError (PngError) when libpng
// refuses.
std::vector<std::uint8_t> PreviewPngBytes(const std::vector<std::uint8_t>& payload, int width, int height);

}  // namespace lcdpic::pictures
