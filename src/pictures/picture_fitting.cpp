#include "pictures/picture_fitting.h"

#include <cstring>
#include <utility>

#include "pictures/bitmap_convert.h"
#include "pictures/dither.h"
#include "pictures/fit_scale.h"
#include "pictures/rotate.h"
#include "pictures/size_text.h"

namespace lcdpic::pictures {
namespace {

bool IsTopDown24(const TBitmap& bitmap) {
  return bitmap.Format().BitsPerPixel == 24 && (bitmap.Height() < 2 || bitmap.ScanLine(1) > bitmap.ScanLine(0));
}

// The steps work on 24-bit pictures stored top row first; a decoded JPEG or
// PNG already is one and is taken over as it is.
TBitmap TopDown24(TBitmap&& bitmap) {
  if (IsTopDown24(bitmap)) return std::move(bitmap);
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap converted(bitmap.Width(), bitmap.Height(), format);
  const std::vector<std::uint8_t> bgra = ToBgra32(bitmap);
  const std::uint8_t* from = bgra.data();
  for (int y = 0; y < converted.Height(); ++y) {
    std::uint8_t* row = converted.ScanLine(y);
    for (int x = 0; x < converted.Width(); ++x, from += 4, row += 3) std::memcpy(row, from, 3);
  }
  return converted;
}

}  // namespace

void FitEntry(TImgFile& entry, const TPanelFit& fit) {
  const TPictureSize own{entry.FWidth, entry.FHeight};
  const TFitOptions& options = fit.Options;
  if (!ChangesPicture(own, fit)) return;
  if (RefusedForPanel(own, fit)) throw LoadError(PanelRefusalText(own, fit));

  TBitmap picture = TopDown24(std::move(entry.FBitmap));
  if (options.Rotate != 0) picture = Rotate(picture, options.Rotate);
  const TPictureSize panel{fit.Width, fit.Height};
  if (TPictureSize{picture.Width(), picture.Height()} != panel) {
    picture = FitToPanel(picture, panel, options.Fit, options.Background);
  }
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(panel.Width) * static_cast<std::size_t>(panel.Height) * 2);
  PackDithered(picture, options.Dither, payload);

  entry.FBitmap = std::move(picture);
  entry.FWidth = panel.Width;
  entry.FHeight = panel.Height;
  entry.FPixelSize = PixelSizeText(panel.Width, panel.Height);
  entry.FPayload = std::move(payload);
}

}  // namespace lcdpic::pictures
