#include "pictures/jpeg_source.h"

#include <cstddef>

#include <jerror.h>

namespace lcdpic::pictures {
namespace {

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

}  // namespace

TJpegSource::TJpegSource(const TReadAt& readAt) : FReadAt(&readAt) {
  FManager.init_source = InitSource;
  FManager.fill_input_buffer = FillBuffer;
  FManager.skip_input_data = SkipData;
  FManager.resync_to_restart = jpeg_resync_to_restart;
  FManager.term_source = TermSource;
}

void TJpegSource::Attach(j_decompress_ptr info) { info->src = &FManager; }

void TJpegSource::RethrowReadFailure() const {
  if (FReadFailure) std::rethrow_exception(FReadFailure);
}

TJpegSource* TJpegSource::Of(j_decompress_ptr info) {
  static_assert(offsetof(TJpegSource, FManager) == 0);
  return reinterpret_cast<TJpegSource*>(info->src);
}

// libjpeg's error and warning handlers may jump out of here (ERREXIT,
// WARNMS): nothing that needs destroying is live at those points.
boolean TJpegSource::FillBuffer(j_decompress_ptr info) {
  static const std::uint8_t kEndOfImage[] = {0xFF, JPEG_EOI};
  TJpegSource* source = Of(info);
  std::size_t got = 0;
  try {
    got = (*source->FReadAt)(source->FOffset, source->FBuffer.data(), source->FBuffer.size());
  } catch (...) {
    source->FReadFailure = std::current_exception();
  }
  // Outside the handler: the jump must not leave a live exception behind.
  if (source->FReadFailure) ERREXIT(info, JERR_FILE_READ);
  if (got == 0) {
    if (source->FStartOfFile) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    source->FManager.next_input_byte = kEndOfImage;
    source->FManager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->FStartOfFile = false;
  source->FOffset += got;
  source->FManager.next_input_byte = source->FBuffer.data();
  source->FManager.bytes_in_buffer = got;
  return TRUE;
}

// A skip past the buffer moves the file offset instead of reading what is
// skipped.
void TJpegSource::SkipData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  TJpegSource* source = Of(info);
  jpeg_source_mgr& manager = source->FManager;
  const auto skip = static_cast<std::size_t>(count);
  if (skip <= manager.bytes_in_buffer) {
    manager.next_input_byte += skip;
    manager.bytes_in_buffer -= skip;
    return;
  }
  source->FOffset += skip - manager.bytes_in_buffer;
  manager.bytes_in_buffer = 0;  // the next read fills from the new offset
}

}  // namespace lcdpic::pictures
