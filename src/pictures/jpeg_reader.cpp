#include "pictures/jpeg_reader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>
#include <vector>

// jpeglib.h first: it brings the configuration that decides which of
// jerror.h's messages exist.
#include <jpeglib.h>
#include <jerror.h>

#include "pictures/jpeg_source.h"
#include "pictures/load_error.h"
#include "pictures/picture_limits.h"

namespace lcdpic::pictures {
namespace {

// Why the decoder was stopped.
enum class TStop {
  Decoder,       // libjpeg's error_exit, or its warning that data is missing
                 // or corrupt: "JPEG error #n: " and libjpeg's text
  TooManyScans,  // more scans than kMaxJpegScans
};

// libjpeg reports a fatal error by calling error_exit, which must not
// return. Ours jumps back to the step function that made the call; so do
// the warning handler for data that is missing or corrupt and the progress
// monitor at the scan limit. Those step functions hold only plain pointers
// and integers, so the jump skips no destructor, and everything that needs
// freeing is owned by TJpegSession, which lives in the caller. The jump only
// ever leaves libjpeg's own frames, the progress monitor and the source's
// fill function, which hold nothing to destroy when they stop (a read error
// is kept in the source, outside the jump): the row hook is called by
// ReadRows between decoder calls, never from inside one, so no C++ frame of
// it is live when the decoder stops.
struct TJpegErrors {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  TStop Stop = TStop::Decoder;
  int Code = 0;                     // libjpeg's message number
  char Text[JMSG_LENGTH_MAX] = {};  // and its words for it
};

TJpegErrors* ErrorsOf(j_common_ptr info) { return reinterpret_cast<TJpegErrors*>(info->err); }

[[noreturn]] void StopDecoder(j_common_ptr info, TStop why) {
  ErrorsOf(info)->Stop = why;
  std::longjmp(ErrorsOf(info)->Jump, 1);
}

// Keeps the message number and libjpeg's words for it, formatted with the
// parameters of the moment, before the jump leaves the decoder.
[[noreturn]] void StopOnMessage(j_common_ptr info) {
  ErrorsOf(info)->Code = info->err->msg_code;
  (*info->err->format_message)(info, ErrorsOf(info)->Text);
  StopDecoder(info, TStop::Decoder);
}

void JumpOnError(j_common_ptr info) { StopOnMessage(info); }

// The warnings by which libjpeg says that picture data is missing or
// corrupt. It carries on past them by default, filling in what it lacks
// (grey, or the rows before), which would put a picture on the board that
// is not the file's. Other warnings (an unknown JFIF revision or Adobe
// transform, a bad ICC profile, which the decode does not use) are not
// about the pixels and pass.
bool IsDataWarning(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

// Level -1 is a warning; trace messages (levels 0 and up) are not ours to
// print.
void StopOnDataWarning(j_common_ptr info, int level) {
  if (level >= 0 || !IsDataWarning(info->err->msg_code)) return;
  StopOnMessage(info);
}

// Called before each piece of input the decoder takes in, so a file of
// endless scans is stopped as its first scan past the limit begins.
void StopAtScanLimit(j_common_ptr info) {
  const auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
  if (decoder->input_scan_number > kMaxJpegScans) StopDecoder(info, TStop::TooManyScans);
}

class TJpegSession {
 public:
  TJpegSession() {
    Info.err = jpeg_std_error(&Errors.Manager);
    Errors.Manager.error_exit = JumpOnError;
    Errors.Manager.emit_message = StopOnDataWarning;
    Progress.progress_monitor = StopAtScanLimit;
  }
  // Safe whether or not creation got as far as the memory manager.
  ~TJpegSession() { jpeg_destroy_decompress(&Info); }
  TJpegSession(const TJpegSession&) = delete;
  TJpegSession& operator=(const TJpegSession&) = delete;

  // What stopped the decoder, as the operator reads it.
  TLoadError Failure() const {
    if (Errors.Stop == TStop::TooManyScans) return JpegScanLimitError();
    return JpegError(Errors.Code, Errors.Text);
  }

  jpeg_decompress_struct Info{};
  TJpegErrors Errors{};
  jpeg_progress_mgr Progress{};
};

// Each step returns false when the decoder stopped; the session says why.

// The header, the output settings and the size check, with the source
// attached: everything before the decoder allocates for the picture.
bool ReadHeader(TJpegSession* session) {
  jpeg_decompress_struct* info = &session->Info;
  jpeg_read_header(info, TRUE);
  // Straight into the byte order of a 24-bit BMP row; grayscale is expanded
  // to three equal channels by the same conversion.
  info->out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(info);
  // Checked before start, which is where the decoder allocates whole-image
  // buffers.
  if (ExceedsPictureLimits(info->output_width, info->output_height)) {
    TJpegErrors& errors = session->Errors;
    errors.Stop = TStop::Decoder;
    errors.Code = JERR_IMAGE_TOO_BIG;
    std::snprintf(errors.Text, sizeof errors.Text, "%s",
                  PictureLimitText(info->output_width, info->output_height).c_str());
    return false;
  }
  return true;
}

bool OpenAndReadHeader(TJpegSession* session, TJpegSource* source) {
  if (setjmp(session->Errors.Jump) != 0) return false;
  jpeg_create_decompress(&session->Info);  // clears all but the error manager
  session->Info.progress = &session->Progress;
  source->Attach(&session->Info);
  return ReadHeader(session);
}

// A reduced decode, chosen from the full size the header gave: libjpeg's
// DCT scaling, set between the header and the start.
bool ApplyDctScale(TJpegSession* session, const TJpegScale& scale) {
  if (!scale) return true;
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return false;
  info->scale_num = 1;
  info->scale_denom = static_cast<unsigned>(
      scale(static_cast<std::int32_t>(info->image_width), static_cast<std::int32_t>(info->image_height)));
  jpeg_calc_output_dimensions(info);
  return true;
}

bool StartDecode(TJpegSession* session) {
  if (setjmp(session->Errors.Jump) != 0) return false;
  jpeg_start_decompress(&session->Info);
  return true;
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

bool ReadRows(TJpegSession* session, TBitmap* bitmap, std::uint8_t* staging, const TJpegRowDone* rowDone) {
  jpeg_decompress_struct* info = &session->Info;
  if (setjmp(session->Errors.Jump) != 0) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(bitmap->Width()) * 3;
  while (info->output_scanline < info->output_height) {
    const int y = static_cast<int>(info->output_scanline);
    JSAMPROW row = staging;
    // Our source never suspends, so this yields the row; the check only
    // keeps a row the decoder did not write away from the hook.
    if (jpeg_read_scanlines(info, &row, 1) == 0) continue;
    std::memcpy(bitmap->ScanLine(y), staging, rowBytes);
    (*rowDone)(*bitmap, y);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

TBitmap ReadJpeg(const TReadAt& readAt, const TJpegRowDone& rowDone) { return ReadJpeg(readAt, rowDone, {}); }

TBitmap ReadJpeg(const TReadAt& readAt, const TJpegRowDone& rowDone, const TJpegScale& scale) {
  TJpegSource source(readAt);  // outlives the session that points at it
  TJpegSession session;
  bool decoded = OpenAndReadHeader(&session, &source) && ApplyDctScale(&session, scale) && StartDecode(&session);
  TBitmap bitmap;
  if (decoded) {
    TPixelFormat format;
    format.BitsPerPixel = 24;
    bitmap = TBitmap(static_cast<int>(session.Info.output_width), static_cast<int>(session.Info.output_height),
                     format);
    TStagingRow staging(static_cast<std::size_t>(bitmap.Width()) * 3);
    decoded = ReadRows(&session, &bitmap, staging.Data(), &rowDone);
  }
  source.RethrowReadFailure();
  if (!decoded) throw session.Failure();
  return bitmap;
}

TJpegSize ReadJpegSize(const TReadAt& readAt) {
  TJpegSource source(readAt);  // outlives the session that points at it
  TJpegSession session;
  const bool read = OpenAndReadHeader(&session, &source);
  source.RethrowReadFailure();
  if (!read) throw session.Failure();
  return {static_cast<std::int32_t>(session.Info.output_width), static_cast<std::int32_t>(session.Info.output_height)};
}

}  // namespace lcdpic::pictures
