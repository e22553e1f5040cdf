/*
 * Works out where a picture sits in the panel for a fit mode and builds a panel-sized 24-bit
 * bitmap from it. PlaceInPanel gives both the part of the picture kept and the rectangle it fills.
 * FitToPanel paints the background where that rectangle leaves gaps, then either copies rows
 * unchanged or hands the kept part to the stb resizer, with a filter for each axis chosen by
 * FilterFor.
 */
#include "pictures/fit_scale.h"

// The resizer is built into this file from the library's header, static,
// with the rest of the picture kernels' optimisation: its loops run several
// times faster than in the shared library's generic build.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace lcdpic::pictures {

TPlacement PlaceInPanel(TPictureSize picture, TPictureSize panel, TFitMode mode) {
  const double scaleX = static_cast<double>(panel.Width) / picture.Width;
  const double scaleY = static_cast<double>(panel.Height) / picture.Height;
  // The starting value keeps the whole picture over the whole panel, which is what any mode other
  // than Contain or Cover returns.
  TPlacement place{0, 0, static_cast<double>(picture.Width), static_cast<double>(picture.Height),
                   0, 0, panel.Width, panel.Height};
  if (mode == TFitMode::Contain) {
    const double scale = std::min(scaleX, scaleY);
    // Example: a 1000 x 500 picture on an 800 x 480 panel takes scale 0.8, giving 800 x 400 at X
    // 0, Y 40; the clamp keeps each side between 1 and the panel's side.
    place.Width = std::clamp(static_cast<int>(std::lround(picture.Width * scale)), 1, panel.Width);
    place.Height = std::clamp(static_cast<int>(std::lround(picture.Height * scale)), 1, panel.Height);
    place.X = (panel.Width - place.Width) / 2;
    place.Y = (panel.Height - place.Height) / 2;
  } else if (mode == TFitMode::Cover) {
    const double scale = std::max(scaleX, scaleY);
    // Same example under Cover: scale 0.96 keeps 833.33 x 500 from X 83.33; min stops rounding
    // from asking for more than the picture has.
    place.FromWidth = std::min(panel.Width / scale, static_cast<double>(picture.Width));
    place.FromHeight = std::min(panel.Height / scale, static_cast<double>(picture.Height));
    place.FromX = (picture.Width - place.FromWidth) / 2;
    place.FromY = (picture.Height - place.FromHeight) / 2;
  }
  return place;
}

namespace {

// Shrinking averages the area each panel pixel covers; growing
// interpolates bicubically; an axis kept at its size is left as it is.
stbir_filter FilterFor(double from, int to) {
  return to < from ? STBIR_FILTER_BOX : (to > from ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_BOX);
}

void Fill(TBitmap& bitmap, TRgb colour) {
  const std::uint8_t pixel[3] = {colour.Blue, colour.Green, colour.Red};
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) std::memcpy(row + 3 * static_cast<std::size_t>(x), pixel, 3);
  }
}

bool KeepsSize(const TBitmap& bitmap, const TPlacement& place) {
  return place.FromX == 0 && place.FromY == 0 && place.Width == bitmap.Width() && place.Height == bitmap.Height() &&
         place.FromWidth == bitmap.Width() && place.FromHeight == bitmap.Height();
}

}  // namespace

TBitmap FitToPanel(const TBitmap& bitmap, TPictureSize panel, TFitMode mode, TRgb background) {
  const TPlacement place = PlaceInPanel({bitmap.Width(), bitmap.Height()}, panel, mode);
  TBitmap fitted(panel.Width, panel.Height, bitmap.Format());
  // Only a placement smaller than the panel leaves gaps; otherwise every pixel is written below.
  if (place.Width != panel.Width || place.Height != panel.Height) Fill(fitted, background);
  // Start of the placement's top-left pixel, 3 bytes per pixel.
  std::uint8_t* target = fitted.ScanLine(place.Y) + 3 * static_cast<std::size_t>(place.X);
  // Same size and no crop: rows are copied straight, with no resampling.
  if (KeepsSize(bitmap, place)) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      std::memcpy(fitted.ScanLine(place.Y + y) + 3 * static_cast<std::size_t>(place.X), bitmap.ScanLine(y),
                  3 * static_cast<std::size_t>(bitmap.Width()));
    }
    return fitted;
  }
  // The kept part is passed as fractions of the source size, e.g. 83.33 / 1000 to 916.67 / 1000
  // for the Cover example.
  const int resized = stbir_resize_region(
      bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), static_cast<int>(bitmap.Stride()), target, place.Width,
      place.Height, static_cast<int>(fitted.Stride()), STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
      STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, FilterFor(place.FromWidth, place.Width),
      FilterFor(place.FromHeight, place.Height), STBIR_COLORSPACE_LINEAR, nullptr, place.FromX / bitmap.Width(),
      place.FromY / bitmap.Height(), (place.FromX + place.FromWidth) / bitmap.Width(),
      (place.FromY + place.FromHeight) / bitmap.Height());
  // The resizer fails only when it cannot get its working memory.
  if (resized == 0) throw std::bad_alloc();
  return fitted;
}

}  // namespace lcdpic::pictures
