// A libjpeg data source that reads a file a piece at a time, so that no
// JPEG is ever held whole: the decoder asks for more as it goes and stops
// reading at the end of the image, whatever follows in the file.
//
// At the end of the data it behaves as libjpeg's own sources do: an empty
// file is JERR_INPUT_EMPTY, and a file that ends early gets an end-of-image
// marker and the JWRN_JPEG_EOF warning ("Premature end of JPEG file").
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <exception>

#include <jpeglib.h>

#include "pictures/read_at.h"

namespace lcdpic::pictures {

class TJpegSource {
 public:
  // readAt must outlive the source; the source must outlive the decoder
  // that it is attached to.
  explicit TJpegSource(const TReadAt& readAt);
  TJpegSource(const TJpegSource&) = delete;
  TJpegSource& operator=(const TJpegSource&) = delete;

  // Makes this the decoder's source (after jpeg_create_decompress).
  void Attach(j_decompress_ptr info);

  // A TLoadError thrown by readAt cannot cross libjpeg's frames: the source
  // keeps it and stops the decoder with JERR_FILE_READ. The caller rethrows
  // it once the decoder has returned, so the file's own error reaches the
  // operator.
  void RethrowReadFailure() const;

 private:
  static boolean FillBuffer(j_decompress_ptr info);
  static void SkipData(j_decompress_ptr info, long count);
  static TJpegSource* Of(j_decompress_ptr info);

  jpeg_source_mgr FManager{};  // first, so that info->src points at the source
  const TReadAt* FReadAt;
  std::uint64_t FOffset = 0;
  bool FStartOfFile = true;
  std::exception_ptr FReadFailure;
  std::array<std::uint8_t, 4096> FBuffer{};
};

}  // namespace lcdpic::pictures
