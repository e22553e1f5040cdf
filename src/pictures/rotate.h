// Turning a 24-bit picture by a quarter turn, a half turn or three quarters,
// clockwise: the pixels are only moved, never changed.
#pragma once

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// bitmap: 24 bits per pixel. degrees: 0, 90, 180 or 270; 0 gives a copy.
TBitmap Rotate(const TBitmap& bitmap, int degrees);

}  // namespace lcdpic::pictures
