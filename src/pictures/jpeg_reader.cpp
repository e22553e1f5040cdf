#include "pictures/jpeg_reader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <vector>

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
// which lives in the caller. The jump only ever leaves libjpeg's own frames:
// the row hook is called by ReadRows between decoder calls, never from inside
// one, so no C++ frame of it is live when the decoder fails.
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

// The decoder's colour conversion writes a row that starts on a 16- or
// 32-byte boundary with non-temporal stores, which go past the cache
// straight to memory: a hook reading such a row right afterwards would wait
// on memory for every byte. So rows are decoded into one staging row that
// starts 8 bytes past such a boundary, where the decoder stores normally, and
// copied into the bitmap from there: the bitmap row is then in cache when
// the hook reads it.
class TStagingRow {
 public:
  explicit TStagingRow(std::size_t bytes) : FBuffer(bytes + kBoundary + kOffset) {}
  std::uint8_t* Data() {
    const std::size_t misfit = reinterpret_cast<std::uintptr_t>(FBuffer.data()) % kBoundary;
    return FBuffer.data() + (kBoundary - misfit) % kBoundary + kOffset;
  }

 private:
  static constexpr std::size_t kBoundary = 32;
  static constexpr std::size_t kOffset = 8;
  std::vector<std::uint8_t> FBuffer;
};

int ReadRows(TJpegSession* session, TBitmap* bitmap, std::uint8_t* staging, const TJpegRowDone* rowDone) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return session->Errors.Manager.msg_code;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap->Width()) * 3;
  while (info->output_scanline < info->output_height) {
    const int y = static_cast<int>(info->output_scanline);
    JSAMPROW row = staging;
    // A memory source never suspends, so this yields the row; the check
    // only keeps a row the decoder did not write away from the hook.
    if (jpeg_read_scanlines(info, &row, 1) == 0) continue;
    std::memcpy(bitmap->ScanLine(y), staging, rowBytes);
    (*rowDone)(*bitmap, y);
  }
  jpeg_finish_decompress(info);
  return 0;
}

}  // namespace

TBitmap ReadJpeg(std::span<const std::uint8_t> data, const TJpegRowDone& rowDone) {
  TJpegSession session;
  if (const int code = BeginDecode(&session, data.data(), data.size()); code != 0) throw JpegError(code);
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap bitmap(static_cast<int>(session.Info.output_width), static_cast<int>(session.Info.output_height),
                 format);
  TStagingRow staging(static_cast<std::size_t>(bitmap.Width()) * 3);
  if (const int code = ReadRows(&session, &bitmap, staging.Data(), &rowDone); code != 0) throw JpegError(code);
  return bitmap;
}

}  // namespace lcdpic::pictures
