#include "pictures/jpeg_reader.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>

#include "pictures/load_error.h"
#include "pictures/picture_limits.h"

namespace lcdpic::pictures {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours jumps back to the step function that made the call; those
// functions hold only plain pointers and integers, so the jump skips no
// destructor, and everything that needs freeing is owned by TJpegSession,
// which lives in the caller.
struct TJpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

void JumpOnError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->Jump, 1);
}

// Warnings (corrupt but decodable data) are not ours to print.
void IgnoreMessage(j_common_ptr) {}

class TJpegSession {
 public:
  TJpegSession() {
    Info.err = jpeg_std_error(&Errors.Manager);
    Errors.Manager.error_exit = JumpOnError;
    Errors.Manager.output_message = IgnoreMessage;
  }
  // Safe whether or not creation got as far as the memory manager.
  ~TJpegSession() { jpeg_destroy_decompress(&Info); }
  TJpegSession(const TJpegSession&) = delete;
  TJpegSession& operator=(const TJpegSession&) = delete;

  jpeg_decompress_struct Info{};
  TJpegErrors Errors{};
};

// Each step returns 0, or the message number that stopped the decoder.

int BeginDecode(TJpegSession* session, const std::uint8_t* data, std::size_t size) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return session->Errors.Manager.msg_code;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  // Straight into the byte order of a 24-bit BMP row; grayscale is expanded
  // to three equal channels by the same conversion.
  info->out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(info);
  // Checked before start, which is where the decoder allocates whole-image
  // buffers.
  if (ExceedsDecodeCap(info->output_width, info->output_height)) return JERR_IMAGE_TOO_BIG;
  jpeg_start_decompress(info);
  return 0;
}

int ReadRows(TJpegSession* session, std::uint8_t* top, std::size_t stride) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return session->Errors.Manager.msg_code;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = top + static_cast<std::size_t>(info->output_scanline) * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return 0;
}

}  // namespace

TBitmap ReadJpeg(std::span<const std::uint8_t> data) {
  TJpegSession session;
  if (const int code = BeginDecode(&session, data.data(), data.size()); code != 0) throw JpegError(code);
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap bitmap(static_cast<int>(session.Info.output_width), static_cast<int>(session.Info.output_height),
                 format);
  if (const int code = ReadRows(&session, bitmap.ScanLine(0), bitmap.Stride()); code != 0) throw JpegError(code);
  return bitmap;
}

}  // namespace lcdpic::pictures
