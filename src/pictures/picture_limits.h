// The largest picture any decode accepts. Panels are at most 800 x 600, so
// the limits only keep a header that lies from asking for memory: a JPEG
// of a few hundred bytes or a run-length BMP can claim any size, and the
// decoders would allocate for it before reading a pixel.
//
// Limits: at most 16384 pixels a side and at most 16 Mi pixels
// (16,777,216, e.g. 4096 x 4096) in all. At that size a decode holds at most
// 64 MiB of bitmap (32 bits a pixel), 32 MiB of payload and, for a
// progressive JPEG, 96 MiB of coefficients: under 200 MiB whatever a file
// claims. Anything larger is refused before any pixel memory is allocated,
// with the file kind's own error ("Bitmap image is not valid", the JPEG
// decoder's "image too big" message number, "PNG error") and, for every
// kind, the same words for the limit (PictureLimitText).
//
// A progressive JPEG is decoded once per scan, so its work grows with the
// number of scans, which the file alone decides: a few hundred bytes can
// repeat a scan thousands of times. Encoders write about ten (libjpeg's own
// progressive script has 10 for a colour picture, 6 for a gray one), so a
// file of more than 100 scans comes from no encoder and is refused as its
// 101st scan begins: "JPEG error: more than 100 scans". A decode then works
// through at most 100 passes over the coefficients.
#pragma once

#include <cstdint>
#include <string>

namespace lcdpic::pictures {

inline constexpr std::uint64_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{16} << 20;
inline constexpr int kMaxJpegScans = 100;

// Width and height as the header gives them (each below 2^32, so the
// product cannot overflow).
inline bool ExceedsPictureLimits(std::uint64_t width, std::uint64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels;
}

// What every kind says of a picture beyond the limits: "1 x 60000 pixels is
// more than a picture may have (16384 a side, 16777216 in all)".
inline std::string PictureLimitText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels is more than a picture may have (" +
         std::to_string(kMaxPictureSide) + " a side, " + std::to_string(kMaxPicturePixels) + " in all)";
}

}  // namespace lcdpic::pictures
