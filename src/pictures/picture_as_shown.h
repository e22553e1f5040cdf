// A picture as the board's panel shows it: its payload, the very bytes that
// go out, expanded back to 8 bits per channel. The window's preview is made
// from this, so it can never show colours the board does not get.
#pragma once

#include <cstdint>
#include <vector>

namespace lcdpic::pictures {

class TImgFile;

struct TPictureAsShown {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;  // red, green, blue per pixel; rows from the top, no padding
  bool Empty() const { return Rgb.empty(); }
};

// Empty for a picture without pixels, or whose payload does not hold them.
TPictureAsShown PictureAsShown(const TImgFile& picture);

}  // namespace lcdpic::pictures
