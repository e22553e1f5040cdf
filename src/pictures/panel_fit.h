// How a picture is made to fit a panel when the operator asks for it:
// rotated first (clockwise), then fitted to the panel's size, then packed
// with or without dithering. With every option at its default a picture of
// the panel's size is loaded exactly as without options, payload included,
// and a picture of another size is refused as the window refuses it.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_colour.h"

namespace lcdpic::pictures {

enum class TFitMode {
  Exact,    // the picture must already have the panel's size
  Contain,  // the whole picture, scaled and centred, with bars of the background colour
  Cover,    // the panel filled, the picture scaled and its centre kept
  Stretch,  // scaled to the panel's size, aspect ratio ignored
};

enum class TDitherMode {
  None,       // low bits cut off, as every picture is packed without options
  Ordered,    // an 8 x 8 threshold matrix
  Diffusion,  // serpentine Floyd-Steinberg error diffusion
};

struct TFitOptions {
  int Rotate = 0;  // 0, 90, 180 or 270 degrees clockwise
  TFitMode Fit = TFitMode::Exact;
  TDitherMode Dither = TDitherMode::None;
  TRgb Background = kBlack;  // transparency and bars
  // A 16-bit 5-6-5 BMP prepared for the board stores its words high byte
  // first: they are taken as stored, the payload being the file's bytes.
  // Otherwise its words are read as the little-endian values they are.
  bool Bmp16AsStored = false;
};

struct TPanelFit {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TFitOptions Options;
};

struct TPictureSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const TPictureSize&) const = default;
};

// The picture's size once rotated.
TPictureSize RotatedSize(TPictureSize own, int rotate);

// Whether a picture of this size has to be scaled for the panel.
bool NeedsFitting(TPictureSize own, const TPanelFit& panel);

// Whether making it the panel's changes the picture at all: it needs
// fitting, or it is turned or dithered. Otherwise it is loaded exactly as
// without options.
bool ChangesPicture(TPictureSize own, const TPanelFit& panel);

// Whether it is refused: it needs fitting and the fit is Exact.
bool RefusedForPanel(TPictureSize own, const TPanelFit& panel);

// The words of that refusal: "the picture is 640 X 480, the panel 320 X 240".
std::string PanelRefusalText(TPictureSize own, const TPanelFit& panel);

}  // namespace lcdpic::pictures
