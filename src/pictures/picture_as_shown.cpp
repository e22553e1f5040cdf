/*
 * Rebuilds the panel's view of an entry from its payload bytes.
 */
#include "pictures/picture_as_shown.h"

#include "pictures/file_info.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {

TPictureAsShown PictureAsShown(const TImgFile& picture) {
  const std::size_t pixels = static_cast<std::size_t>(picture.FWidth) * static_cast<std::size_t>(picture.FHeight);
  // A payload of any other length than two bytes per pixel gives the empty result.
  if (pixels == 0 || picture.FPayload.size() != pixels * 2) return {};
  return {picture.FWidth, picture.FHeight, ExpandPayloadToRgb(picture.FPayload)};
}

}  // namespace lcdpic::pictures
