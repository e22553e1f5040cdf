// Fitting a picture to the panel's size: where it goes and what part of it
// is kept (fit_scale.cpp), and the scaling itself, done by the stb image
// resizer: area averaging along an axis that shrinks, Catmull-Rom (bicubic)
// along one that grows.
#pragma once

#include "pictures/bitmap.h"
#include "pictures/panel_fit.h"

namespace lcdpic::pictures {

struct TPlacement {
  // The part of the picture kept, in picture pixels (fractional for Cover).
  double FromX = 0;
  double FromY = 0;
  double FromWidth = 0;
  double FromHeight = 0;
  // Where it goes in the panel.
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// Contain keeps the whole picture at the largest size that fits, centred
// (an odd leftover puts the extra row or column of bars after the picture);
// Cover fills the panel and keeps the picture's centre; Stretch and Exact
// map the whole picture onto the whole panel.
TPlacement PlaceInPanel(TPictureSize picture, TPictureSize panel, TFitMode mode);

// bitmap: 24 bits per pixel, rows top-down. Returns a top-down 24-bit
// picture of the panel's size; what the placement leaves uncovered has the
// background colour.
TBitmap FitToPanel(const TBitmap& bitmap, TPictureSize panel, TFitMode mode, TRgb background);

}  // namespace lcdpic::pictures
