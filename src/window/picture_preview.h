// What the preview box ImgPreview shows for a picture entry: a copy of the
// entry's decoded picture in plain colours, so it stays on screen after the
// row and its entry are gone.
#pragma once

#include <QImage>

#include "pictures/bitmap.h"

namespace lcdpic::pictures {
class TImgFile;
}

namespace lcdpic::window {

class TImageBox;

// Every pixel format a picture entry holds (palettes, run-length, 5-5-5,
// bit fields, top-down rows) in its real colours.
QImage PreviewImage(const pictures::TBitmap& bitmap);

// Shows the picture centred; stretching (scaled down to fit, aspect kept) is
// on exactly when the box is narrower than the picture.
void ShowPreview(TImageBox& box, const pictures::TImgFile& picture);

}  // namespace lcdpic::window
