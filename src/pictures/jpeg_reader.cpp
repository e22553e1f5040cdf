#include "pictures/jpeg_reader.h"

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <exception>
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
// which lives in the caller. The jump only ever leaves libjpeg's own frames
// and the header source's fill function, which holds nothing to destroy when
// it fails (its read error is kept in the source, outside the jump): the row
// hook is called by ReadRows between decoder calls, never from inside one, so
// no C++ frame of it is live when the decoder fails.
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

// A reduced decode, chosen from the full size the header gives.
void ApplyDctScale(jpeg_decompress_struct* info, const TJpegScale* scale) {
  if (scale == nullptr || !*scale) return;
  info->scale_num = 1;
  info->scale_denom = static_cast<unsigned>(
      (*scale)(static_cast<std::int32_t>(info->image_width), static_cast<std::int32_t>(info->image_height)));
}

// The header, the output settings and the size check, with the source
// already set: everything before the decoder allocates for the picture.
int ReadHeader(jpeg_decompress_struct* info, const TJpegScale* scale = nullptr) {
  jpeg_read_header(info, TRUE);
  ApplyDctScale(info, scale);
  // Straight into the byte order of a 24-bit BMP row; grayscale is expanded
  // to three equal channels by the same conversion.
  info->out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(info);
  // Checked before start, which is where the decoder allocates whole-image
  // buffers.
  if (ExceedsPictureLimits(info->output_width, info->output_height)) return JERR_IMAGE_TOO_BIG;
  return 0;
}

int BeginDecode(TJpegSession* session, const std::uint8_t* data, std::size_t size, const TJpegScale* scale) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return session->Errors.Manager.msg_code;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (const int code = ReadHeader(info, scale); code != 0) return code;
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
  return ReadJpeg(data, rowDone, TJpegScale{});
}

TBitmap ReadJpeg(std::span<const std::uint8_t> data, const TJpegRowDone& rowDone, const TJpegScale& scale) {
  TJpegSession session;
  if (const int code = BeginDecode(&session, data.data(), data.size(), &scale); code != 0) throw JpegError(code);
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap bitmap(static_cast<int>(session.Info.output_width), static_cast<int>(session.Info.output_height),
                 format);
  TStagingRow staging(static_cast<std::size_t>(bitmap.Width()) * 3);
  if (const int code = ReadRows(&session, &bitmap, staging.Data(), &rowDone); code != 0) throw JpegError(code);
  return bitmap;
}

namespace {

// A source that reads the file a piece at a time, for reading only the
// header of a file that may be large. At the end of the data it behaves as
// the memory source of a full decode does (an empty file is an error, a
// cut one gets an end-of-image marker and a warning), so a header that a
// full decode refuses is refused here with the same message number.
struct TChunkSource {
  jpeg_source_mgr Manager{};
  const TReadAt* ReadAt = nullptr;
  std::uint64_t Offset = 0;
  bool StartOfFile = true;
  std::exception_ptr ReadFailure;  // a LoadError from ReadAt, kept across libjpeg's frames
  std::array<std::uint8_t, 4096> Buffer{};
};

TChunkSource* SourceOf(j_decompress_ptr info) { return reinterpret_cast<TChunkSource*>(info->src); }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillBuffer(j_decompress_ptr info) {
  static const std::uint8_t kEndOfImage[] = {0xFF, JPEG_EOI};
  TChunkSource* source = SourceOf(info);
  std::size_t got = 0;
  try {
    got = (*source->ReadAt)(source->Offset, source->Buffer.data(), source->Buffer.size());
  } catch (...) {
    source->ReadFailure = std::current_exception();
  }
  // Outside the handler: the jump must not leave a live exception behind.
  if (source->ReadFailure) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) {
    if (source->StartOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->Manager.next_input_byte = kEndOfImage;
    source->Manager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->StartOfFile = false;
  source->Offset += got;
  source->Manager.next_input_byte = source->Buffer.data();
  source->Manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& manager = SourceOf(info)->Manager;
  const auto skip = static_cast<std::size_t>(count);
  if (skip <= manager.bytes_in_buffer) {
    manager.next_input_byte += skip;
    manager.bytes_in_buffer -= skip;
    return;
  }
  SourceOf(info)->Offset += skip - manager.bytes_in_buffer;
  manager.bytes_in_buffer = 0;  // the next read fills from the new offset
}

int ReadSizeStep(TJpegSession* session, TChunkSource* source) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return session->Errors.Manager.msg_code;
  jpeg_create_decompress(info);
  source->Manager.init_source = InitSource;
  source->Manager.fill_input_buffer = FillBuffer;
  source->Manager.skip_input_data = SkipData;
  source->Manager.resync_to_restart = jpeg_resync_to_restart;
  source->Manager.term_source = TermSource;
  info->src = &source->Manager;
  return ReadHeader(info);
}

}  // namespace

TJpegSize ReadJpegSize(const TReadAt& readAt) {
  TChunkSource source;  // outlives the session that points at it
  TJpegSession session;
  source.ReadAt = &readAt;
  const int code = ReadSizeStep(&session, &source);
  if (source.ReadFailure) std::rethrow_exception(source.ReadFailure);
  if (code != 0) throw JpegError(code);
  return {static_cast<std::int32_t>(session.Info.output_width), static_cast<std::int32_t>(session.Info.output_height)};
}

}  // namespace lcdpic::pictures
