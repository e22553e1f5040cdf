// The steps that make a loaded picture the panel's: rotation, fitting and
// packing with the chosen dithering, in that order.
#pragma once

#include "pictures/file_info.h"
#include "pictures/panel_fit.h"

namespace lcdpic::pictures {

// Leaves the entry as it is when the picture already has the panel's size
// and is neither turned nor dithered: its payload stays exactly the one its
// kind packs. Otherwise replaces FBitmap with the panel-sized 24-bit
// picture and FPayload with its RGB565 words, high byte first (whatever the
// file's own pixel format), and sets FWidth, FHeight and FPixelSize to the
// panel's. Throws TLoadError(PanelRefusalText) when the Exact fit refuses
// the picture.
void FitEntry(TImgFile& entry, const TPanelFit& fit);

}  // namespace lcdpic::pictures
