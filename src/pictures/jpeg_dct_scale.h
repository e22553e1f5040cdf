// How much smaller than full size a JPEG is decoded when it is going to be
// scaled down for a panel anyway: libjpeg can decode at 1/2, 1/4 or 1/8 of
// the full size for little more than the cost of the smaller picture, so a
// 12-megapixel photo is not decoded whole to make 800 x 480.
#pragma once

#include "pictures/panel_fit.h"

namespace lcdpic::pictures {

// The largest of 8, 4, 2 that still leaves at least as many pixels, along
// each axis of the part the fit keeps, as the panel gives that part; 1 when
// the picture is not shrunk (Exact, or a picture smaller than the panel).
// full: the picture's size as stored, before the rotation.
int ChooseDctScale(TPictureSize full, const TPanelFit& fit);

}  // namespace lcdpic::pictures
