#include "pictures/png_reader.h"

#include <png.h>

#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pictures/alpha_compose.h"
#include "pictures/load_error.h"
#include "pictures/picture_limits.h"

namespace lcdpic::pictures {
namespace {

constexpr const char* kEndsEarly = "file ends early";
constexpr const char* kTooLarge = "picture larger than the picture limit";

// libpng reports a fatal error through its error function, which must not
// return. Ours keeps the message and jumps back to the step function that
// called into libpng; those functions hold only plain pointers and
// integers, so the jump skips no destructor, and everything that needs
// freeing is owned by TPngSession, which lives in the caller. The source's
// read function catches a read error before it can cross libpng's frames
// and keeps it in the source.
class TPngSession {
 public:
  TPngSession() = default;
  ~TPngSession() { png_destroy_read_struct(&Png, &Info, nullptr); }
  TPngSession(const TPngSession&) = delete;
  TPngSession& operator=(const TPngSession&) = delete;

  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::array<char, 256> Message{};
};

void StopOnError(png_structp png, png_const_charp message) {
  auto* session = static_cast<TPngSession*>(png_get_error_ptr(png));
  std::strncpy(session->Message.data(), message, session->Message.size() - 1);
  png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, an odd colour profile) leave the
// picture readable; they are not ours to print.
void IgnoreWarning(png_structp, png_const_charp) {}

// Reads the file a piece at a time through TReadAt.
struct TPngSource {
  const TReadAt* ReadAt = nullptr;
  std::uint64_t Offset = 0;
  std::exception_ptr ReadFailure;  // a LoadError from ReadAt, kept across libpng's frames
  std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(64 * 1024);
  std::size_t Start = 0;
  std::size_t End = 0;
};

// Fills the buffer; false at the end of the file or on a read error.
bool Refill(TPngSource* source) {
  std::size_t got = 0;
  try {
    got = (*source->ReadAt)(source->Offset, source->Buffer.data(), source->Buffer.size());
  } catch (...) {
    source->ReadFailure = std::current_exception();
  }
  source->Offset += got;
  source->Start = 0;
  source->End = got;
  return got > 0;
}

void ReadData(png_structp png, png_bytep into, png_size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  while (count > 0) {
    if (source->Start == source->End && !Refill(source)) {
      // Outside the handler: the jump must not leave a live exception behind.
      png_error(png, source->ReadFailure ? "read failed" : kEndsEarly);
    }
    const std::size_t take = std::min(count, source->End - source->Start);
    std::memcpy(into, source->Buffer.data() + source->Start, take);
    source->Start += take;
    into += take;
    count -= take;
  }
}

// Each step returns true, or false when libpng stopped (its message is in
// the session).

bool ReadInfo(TPngSession* session, TPngSource* source) {
  session->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, session, StopOnError, IgnoreWarning);
  if (session->Png == nullptr) {
    std::strncpy(session->Message.data(), "out of memory", session->Message.size() - 1);
    return false;
  }
  png_structp png = session->Png;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  session->Info = png_create_info_struct(png);
  if (session->Info == nullptr) png_error(png, "out of memory");
  png_set_read_fn(png, source, ReadData);
  // Every chunk's CRC is still checked; zlib's own checksum over the same
  // data would only cost time.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  png_read_info(png, session->Info);
  if (ExceedsPictureLimits(png_get_image_width(png, session->Info), png_get_image_height(png, session->Info))) {
    png_error(png, kTooLarge);
  }
  return true;
}

// Every colour type and depth becomes 8-bit blue, green, red, with alpha
// where the file has any; returns the number of interlace passes.
bool SetOutput(TPngSession* session, int* passes) {
  png_structp png = session->Png;
  png_infop info = session->Info;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

struct TRows {
  TBitmap* Bitmap;
  int Channels;                    // 3, or 4 with alpha
  std::uint8_t* Decoded;           // one row, or the whole picture when interlaced
  bool Interlaced;
  TRgb Background;
  const TPngRowDone* RowDone;
};

void Deliver(const TRows& rows, const std::uint8_t* decoded, int y) {
  ComposeRow(decoded, rows.Channels, rows.Bitmap->Width(), rows.Background, rows.Bitmap->ScanLine(y));
  (*rows.RowDone)(*rows.Bitmap, y);
}

// The row hook runs between libpng calls, never from inside one.
bool ReadRows(TPngSession* session, const TRows* rows, png_bytep* rowPointers) {
  png_structp png = session->Png;
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  const int height = rows->Bitmap->Height();
  if (rows->Interlaced) {
    png_read_image(png, rowPointers);
    for (int y = 0; y < height; ++y) Deliver(*rows, rowPointers[y], y);
  } else {
    for (int y = 0; y < height; ++y) {
      png_read_row(png, rows->Decoded, nullptr);
      Deliver(*rows, rows->Decoded, y);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

[[noreturn]] void Fail(const TPngSession& session, const TPngSource& source) {
  if (source.ReadFailure) std::rethrow_exception(source.ReadFailure);
  throw PngError(session.Message.data());
}

}  // namespace

TBitmap ReadPng(const TReadAt& readAt, TRgb background, const TPngRowDone& rowDone) {
  TPngSource source;  // outlives the session that points at it
  source.ReadAt = &readAt;
  TPngSession session;
  int passes = 1;
  if (!ReadInfo(&session, &source) || !SetOutput(&session, &passes)) Fail(session, source);
  const int width = static_cast<int>(png_get_image_width(session.Png, session.Info));
  const int height = static_cast<int>(png_get_image_height(session.Png, session.Info));
  TPixelFormat format;
  format.BitsPerPixel = 24;
  TBitmap bitmap(width, height, format);

  const bool interlaced = passes > 1;
  const std::size_t stride = png_get_rowbytes(session.Png, session.Info);
  std::vector<std::uint8_t> decoded(stride * (interlaced ? static_cast<std::size_t>(height) : 1));
  std::vector<png_bytep> rowPointers;
  if (interlaced) {
    for (int y = 0; y < height; ++y) rowPointers.push_back(decoded.data() + stride * static_cast<std::size_t>(y));
  }
  const TRows rows{&bitmap, png_get_channels(session.Png, session.Info), decoded.data(), interlaced, background, &rowDone};
  if (!ReadRows(&session, &rows, rowPointers.data())) Fail(session, source);
  return bitmap;
}

TPngSize ReadPngSize(const TReadAt& readAt) {
  TPngSource source;
  source.ReadAt = &readAt;
  source.Buffer.resize(4096);  // the header chunk comes first
  TPngSession session;
  if (!ReadInfo(&session, &source)) Fail(session, source);
  return {static_cast<std::int32_t>(png_get_image_width(session.Png, session.Info)),
          static_cast<std::int32_t>(png_get_image_height(session.Png, session.Info))};
}

}  // namespace lcdpic::pictures
