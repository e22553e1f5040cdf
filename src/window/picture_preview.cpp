/*
 * Turns a picture entry into a Qt image for the preview box. PreviewImage expands the entry
 * through PictureAsShown and copies its red, green and blue rows into an RGB888 image; ShowPreview
 * decides on stretching from that image's width and hands it to the box.
 */
#include "window/picture_preview.h"

#include <cstring>

#include "pictures/picture_as_shown.h"
#include "window/image_box.h"

namespace lcdpic::window {

QImage PreviewImage(const pictures::TImgFile& picture) {
  const pictures::TPictureAsShown shown = pictures::PictureAsShown(picture);
  if (shown.Empty()) return {};
  // Red, green, blue bytes: the same layout on every byte order.
  QImage image(shown.Width, shown.Height, QImage::Format_RGB888);
  if (image.isNull()) return {};
  // The copy goes row by row because QImage pads each scan line to four bytes. A width of 5 gives
  // 15 bytes of pixels in a 16-byte line.
  const std::size_t rowBytes = static_cast<std::size_t>(shown.Width) * 3;
  for (int y = 0; y < shown.Height; ++y) {
    std::memcpy(image.scanLine(y), shown.Rgb.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
  }
  return image;
}

void ShowPreview(TImageBox& box, const pictures::TImgFile& picture) {
  QImage image = PreviewImage(picture);
  box.SetStretch(box.width() < image.width());
  box.SetPicture(image);
}

}  // namespace lcdpic::window
