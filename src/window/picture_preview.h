// What the preview box ImgPreview shows for a picture entry: the picture as
// the board's panel will show it, expanded from the payload that goes out
// (pictures/picture_as_shown.h), copied so it stays on screen after the row
// and its entry are gone.
#pragma once

#include <QImage>

namespace lcdpic::pictures {
class TImgFile;
}

namespace lcdpic::window {

class TImageBox;

// A null image for a picture without pixels.
QImage PreviewImage(const pictures::TImgFile& picture);

// Shows the picture centred; stretching (scaled down to fit, aspect kept) is
// on exactly when the box is narrower than the picture.
void ShowPreview(TImageBox& box, const pictures::TImgFile& picture);

}  // namespace lcdpic::window
