/*
 * Turns an RGB565 payload into PNG file bytes: the payload is first expanded to 8-bit red, green,
 * blue, then libpng's simplified writer encodes it into memory; a libpng refusal becomes a
 * PngError with libpng's message.
 */
#include "pictures/preview_png.h"

#include <png.h>

#include <cstring>
#include <string>

#include "pictures/load_error.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {

std::vector<std::uint8_t> PreviewPngBytes(const std::vector<std::uint8_t>& payload, int width, int height) {
  const std::vector<std::uint8_t> rgb = ExpandPayloadToRgb(payload);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The first call measures, the second encodes.
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> encoded;
  // On the first pass size becomes the bytes needed; on the second it is the bytes written, so the
  // resize keeps only those.
  for (int pass = 0; pass < 2; ++pass) {
    if (png_image_write_to_memory(&image, pass == 0 ? nullptr : encoded.data(), &size, 0, rgb.data(), 0, nullptr) ==
        0) {
      // Taken into a string before the image is freed, so the message thrown does not depend on
      // the image.
      const std::string message = image.message;
      png_image_free(&image);
      throw PngError(message);
    }
    encoded.resize(size);
  }
  return encoded;
}

}  // namespace lcdpic::pictures
