#include "window/picture_preview.h"

#include <cstring>
#include <vector>

#include "pictures/bitmap_convert.h"
#include "pictures/file_info.h"
#include "window/image_box.h"

namespace lcdpic::window {

QImage PreviewImage(const pictures::TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  // Red, green, blue bytes: the same layout on every byte order.
  const std::vector<std::uint8_t> rgb = pictures::ToRgb24(bitmap);
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  if (image.isNull()) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap.Width()) * 3;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::memcpy(image.scanLine(y), rgb.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
  }
  return image;
}

void ShowPreview(TImageBox& box, const pictures::TImgFile& picture) {
  QImage image = PreviewImage(picture.FBitmap);
  box.SetStretch(box.width() < image.width());
  box.SetPicture(image);
}

}  // namespace lcdpic::window
