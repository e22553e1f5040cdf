/*
 * Writes a received board picture as two files in a folder: its raw payload and an 8-bit RGB PNG.
 * Each file is written under a ".part" name and then renamed into place. A successful rename
 * appends the final path to TFileResult::Written. The first failure stops the work and records the
 * kind, the path and the system's or encoder's text. The raw file always comes first, and the PNG
 * is tried only after it is published and only when the picture has pixels.
 */
#include "board/picture_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string.h>

#include "pictures/rgb565_expand.h"

namespace lcdpic::board {

namespace {

// The cause names no call: the operator reads the file and the system's
// words, as a copy that failed would tell them.
void Fail(TFileResult& result, const std::string& path, TFileFailure kind, int error, std::string text) {
  result.Kind = kind;
  result.Path = path;
  result.Cause = platform::OsError{error, "", std::move(text)};
}

std::string ErrnoText(int error) {
  char buffer[256];
  // The char* that comes back may point into buffer or at a fixed string; either way it is copied
  // into the std::string before buffer goes out of scope.
  return strerror_r(error, buffer, sizeof buffer);
}

bool WriteRaw(const std::string& path, const std::vector<std::uint8_t>& bytes, TFileResult& result) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Fail(result, path, TFileFailure::System, errno, ErrnoText(errno));
    return false;
  }
  // An empty payload skips fwrite but still leaves an empty file.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // errno is taken now because fclose below may overwrite it.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    // A failed write reports the write's errno; a write that succeeded but failed to close reports
    // the close's.
    const int error = written ? errno : writeError;
    Fail(result, path, TFileFailure::System, error, ErrnoText(error));
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const TBoardPicture& picture, TFileResult& result) {
  // Three bytes per pixel: a 2x2 picture's 8 payload bytes become 12.
  const std::vector<std::uint8_t> rgb = Rgb565ToRgb888(picture.Payload);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width);
  image.height = static_cast<png_uint_32>(picture.Height);
  image.format = PNG_FORMAT_RGB;
  // Cleared so that an encoder failure with no system cause reports 0 rather than an older errno.
  errno = 0;
  // A row stride of 0 lets libpng take rows of width × 3 bytes, packed.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    Fail(result, path, TFileFailure::Encoder, errno, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

bool Publish(const std::string& temporary, const std::string& path, TFileResult& result) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    Fail(result, path, TFileFailure::System, errno, ErrnoText(errno));
    // No ".part" file is left behind when the rename fails.
    std::remove(temporary.c_str());
    return false;
  }
  result.Written.push_back(path);
  return true;
}

}  // namespace

std::vector<std::uint8_t> Rgb565ToRgb888(const std::vector<std::uint8_t>& payload) {
  return pictures::ExpandPayloadToRgb(payload);
}

std::string PictureStem(int number) {
  char stem[16];
  // Pads to at least three digits: 7 gives "007", 1234 gives "1234".
  std::snprintf(stem, sizeof stem, "%03d", number);
  return stem;
}

TFileResult WritePictureFiles(const std::filesystem::path& dir, const TBoardPicture& picture) {
  TFileResult result;
  const std::string stem = (dir / PictureStem(picture.Number)).string();

  const std::string raw = stem + ".rgb565";
  // A raw failure returns before any PNG is attempted.
  if (!WriteRaw(raw + ".part", picture.Payload, result) || !Publish(raw + ".part", raw, result)) {
    return result;
  }
  if (picture.Width == 0 || picture.Height == 0) return result;

  const std::string png = stem + ".png";
  // A PNG failure leaves the raw file published and listed in Written.
  if (WritePng(png + ".part", picture, result)) Publish(png + ".part", png, result);
  return result;
}

}  // namespace lcdpic::board
