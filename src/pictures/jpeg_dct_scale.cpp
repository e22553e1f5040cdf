#include "pictures/jpeg_dct_scale.h"

#include "pictures/fit_scale.h"

namespace lcdpic::pictures {

int ChooseDctScale(TPictureSize full, const TPanelFit& fit) {
  if (fit.Options.Fit == TFitMode::Exact || full.Width <= 0 || full.Height <= 0) return 1;
  const TPlacement place =
      PlaceInPanel(RotatedSize(full, fit.Options.Rotate), {fit.Width, fit.Height}, fit.Options.Fit);
  for (const int denominator : {8, 4, 2}) {
    // libjpeg rounds a scaled side up, so this much is always there.
    if (place.FromWidth >= static_cast<double>(place.Width) * denominator &&
        place.FromHeight >= static_cast<double>(place.Height) * denominator) {
      return denominator;
    }
  }
  return 1;
}

}  // namespace lcdpic::pictures
