// Packing a 24-bit picture into the payload with dithering, so that smooth
// gradients do not break into the bands of RGB565's 32 and 64 levels. Both
// kinds choose, per channel, among the levels of that channel's own
// precision (5 bits red and blue, 6 bits green) as the panel shows them,
// so that an area keeps its mean colour.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/bitmap.h"
#include "pictures/panel_fit.h"

namespace lcdpic::pictures {

// Ordered: the channel's level is rounded down or up by an 8 x 8 Bayer
// threshold matrix. Diffusion: the level nearest to the pixel plus the
// error carried to it, the error (what the panel shows minus that value)
// passed on with Floyd-Steinberg weights, rows walked left to right and
// right to left in turn. None: PackBgr24, low bits cut off.
// bitmap: 24 bits per pixel; payload: width x height x 2 bytes, RGB565 high
// byte first.
void PackDithered(const TBitmap& bitmap, TDitherMode mode, std::vector<std::uint8_t>& payload);

}  // namespace lcdpic::pictures
