/*
 * Makes a loaded entry the panel's picture: it is turned, fitted to the panel's size if needed and
 * packed with the chosen dithering into a fresh payload.
 */
#include "pictures/picture_fitting.h"

#include <utility>

#include "pictures/dither.h"
#include "pictures/fit_scale.h"
#include "pictures/rotate.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {

void FitEntry(TImgFile& entry, const TPanelFit& fit) {
  const TPictureSize own{entry.FWidth, entry.FHeight};
  const TFitOptions& options = fit.Options;
  // Untouched entries keep the payload their own kind packed.
  if (!ChangesPicture(own, fit)) return;
  if (RefusedForPanel(own, fit)) throw TLoadError(PanelRefusalText(own, fit));

  // The payload is made again below; the largest picture has no room to
  // keep the old one meanwhile.
  std::vector<std::uint8_t>().swap(entry.FPayload);
  // The bitmap is moved in, so the entry's FBitmap is not used again until it is replaced below.
  TBitmap picture = TurnedBgr24(std::move(entry.FBitmap), options.Rotate);
  const TPictureSize panel{fit.Width, fit.Height};
  // A picture that already matches after turning skips the scaling.
  if (TPictureSize{picture.Width(), picture.Height()} != panel) {
    picture = FitToPanel(picture, panel, options.Fit, options.Background);
  }
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(panel.Width) * static_cast<std::size_t>(panel.Height) * 2);
  // Fills the panel-sized payload, two bytes per pixel.
  PackDithered(picture, options.Dither, payload);

  // The entry is updated only after packing succeeded.
  entry.FBitmap = std::move(picture);
  entry.FWidth = panel.Width;
  entry.FHeight = panel.Height;
  entry.FPixelSize = PixelSizeText(panel.Width, panel.Height);
  entry.FPayload = std::move(payload);
}

}  // namespace lcdpic::pictures
