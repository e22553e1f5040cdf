// Turning a picture by a quarter turn, a half turn or three quarters,
// clockwise, into the 24-bit rows the fitting works on: the pixels are only
// moved, never changed (beyond the widening of other formats to 8-bit
// channels).
#pragma once

#include "pictures/bitmap.h"

namespace lcdpic::pictures {

// Any pixel format, rows in either order; the result is 24 bits per pixel,
// top row first. degrees: 0, 90, 180 or 270. A picture that already is
// 24-bit and top-down comes back as it is when not turned.
//
// The largest picture (16 Mi pixels) must turn within the memory promised
// for a load (picture_limits.h): the source is taken a row at a time into
// the turned picture, so the two are all that is held, and the source goes
// once the turn is done.
TBitmap TurnedBgr24(TBitmap&& bitmap, int degrees);

}  // namespace lcdpic::pictures
