/*
 * Judges a picture against a panel from sizes alone, always comparing the size after rotation,
 * since rotation comes before fitting.
 */
#include "pictures/panel_fit.h"

#include "pictures/size_text.h"

namespace lcdpic::pictures {

TPictureSize RotatedSize(TPictureSize own, int rotate) {
  // Only quarter turns swap the sides; 0 and 180 keep them.
  if (rotate == 90 || rotate == 270) return {own.Height, own.Width};
  return own;
}

bool NeedsFitting(TPictureSize own, const TPanelFit& panel) {
  // A 480 x 640 picture turned 90 degrees needs no fitting for a 640 x 480 panel.
  return RotatedSize(own, panel.Options.Rotate) != TPictureSize{panel.Width, panel.Height};
}

bool ChangesPicture(TPictureSize own, const TPanelFit& panel) {
  // A 180-degree turn of a panel-sized picture changes it without fitting.
  return NeedsFitting(own, panel) || panel.Options.Rotate != 0 || panel.Options.Dither != TDitherMode::None;
}

bool RefusedForPanel(TPictureSize own, const TPanelFit& panel) {
  return panel.Options.Fit == TFitMode::Exact && NeedsFitting(own, panel);
}

std::string PanelRefusalText(TPictureSize own, const TPanelFit& panel) {
  // The rotated size is reported, the size actually compared.
  const TPictureSize rotated = RotatedSize(own, panel.Options.Rotate);
  return "the picture is " + PixelSizeText(rotated.Width, rotated.Height) + ", the panel " +
         PixelSizeText(panel.Width, panel.Height);
}

}  // namespace lcdpic::pictures
