// What a file's header says about the picture in it, read without decoding.
//
// Callers that already know the one size they accept (the panel's, when a
// picture is added to the list or sent) ask this first and refuse a picture
// of another size before a pixel is decoded. The answer is the one a full
// load (CreateFileInfo) would give: the class is chosen the same way, and
// every error a full load finds before decoding (a file that cannot be
// opened, a file too large, a broken header, a picture above the limits of
// picture_limits.h) is thrown here with the same text. Errors in the pixel
// data itself are left to the full load.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lcdpic::pictures {

struct TPictureHeader {
  // Whether a full load gives a picture entry; Width and Height are 0
  // otherwise.
  bool IsPicture = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // "800 X 480", as the picture entry's GetPixelSizeText would give.
  std::string PixelSizeText() const;
};

// Reads the BMP headers, or a JPEG's header up to its first scan; other
// files are only opened. Throws TLoadError.
TPictureHeader ReadPictureHeader(const std::string& fileName);
// The same for a file of that name holding these bytes (fuzzing, tests).
TPictureHeader ReadPictureHeader(const std::string& fileName, std::span<const std::uint8_t> contents);

}  // namespace lcdpic::pictures
