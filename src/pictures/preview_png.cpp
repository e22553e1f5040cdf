#include "pictures/preview_png.h"

#include <png.h>

#include <cstring>

#include "pictures/load_error.h"
#include "pictures/picture_file_out.h"
#include "pictures/rgb565_expand.h"

namespace lcdpic::pictures {

void WritePreviewPng(const std::string& path, const std::vector<std::uint8_t>& payload, int width, int height) {
  const std::vector<std::uint8_t> rgb = ExpandPayloadToRgb(payload);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory first, so the file is written whole or not at all.
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    throw WriteFileError(path, message);
  }
  std::vector<std::uint8_t> encoded(size);
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    png_image_free(&image);
    throw WriteFileError(path, message);
  }
  encoded.resize(size);
  WriteWholeFile(path, encoded);
}

}  // namespace lcdpic::pictures
