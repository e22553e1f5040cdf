#include "pictures/png_reader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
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
constexpr std::uint64_t kSignatureBytes = 8;
constexpr std::size_t kChunkHeadBytes = 8;  // length and type
constexpr std::uint64_t kChunkCrcBytes = 4;
constexpr std::uint32_t kMostChunkBytes = 0x7FFFFFFF;  // 2^31 - 1, as the format allows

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

// Reads the file a piece at a time through TReadAt, and hands libpng only
// the chunks the decode uses: the signature, the first chunk (the header),
// every critical chunk, and tRNS, the one ancillary chunk that changes the
// pixels (transparency). The other ancillary chunks (colour profiles, text,
// times, unknown ones) go unused, since no colour management is applied;
// each is skipped by moving the offset past it, so a chunk of 2 GB costs
// nothing, not a read of 2 GB. Anything that does not look like a chunk (a
// length beyond 2^31 - 1, a type of other bytes than letters) goes to
// libpng, which refuses it with its own words.
struct TPngSource {
  const TReadAt* ReadAt = nullptr;
  std::uint64_t Offset = 0;  // of the byte after the buffer's last
  std::exception_ptr ReadFailure;  // a TLoadError from ReadAt, kept across libpng's frames
  std::vector<std::uint8_t> Buffer = std::vector<std::uint8_t>(64 * 1024);
  std::size_t Start = 0;
  std::size_t End = 0;
  std::uint64_t PassLeft = kSignatureBytes;  // bytes still to hand over before the next chunk starts
  bool HeaderPassed = false;
};

// Appends to what the buffer holds, moving that to its start first; false
// at the end of the file or on a read error.
bool ReadMore(TPngSource* source) {
  if (source->Start > 0) {
    std::memmove(source->Buffer.data(), source->Buffer.data() + source->Start, source->End - source->Start);
    source->End -= source->Start;
    source->Start = 0;
  }
  std::size_t got = 0;
  try {
    got = (*source->ReadAt)(source->Offset, source->Buffer.data() + source->End, source->Buffer.size() - source->End);
  } catch (...) {
    source->ReadFailure = std::current_exception();
  }
  source->Offset += got;
  source->End += got;
  return got > 0;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool IsAsciiLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk's head: its data length and type. Ancillary chunks have a small
// first letter.
bool IsUnusedAncillaryChunk(std::uint32_t length, const std::uint8_t* type) {
  if (length > kMostChunkBytes) return false;
  if (!std::all_of(type, type + 4, IsAsciiLetter)) return false;
  const bool ancillary = (type[0] & 0x20) != 0;
  return ancillary && std::memcmp(type, "tRNS", 4) != 0;
}

void Skip(TPngSource* source, std::uint64_t count) {
  const std::size_t held = source->End - source->Start;
  if (count <= held) {
    source->Start += static_cast<std::size_t>(count);
    return;
  }
  source->Offset += count - held;
  source->Start = source->End = 0;
}

// At the start of a chunk: skips the chunks libpng is not to see and sets
// how much of the next one to hand over. A file that ends inside a chunk's
// head is handed over as it is.
void NextChunk(TPngSource* source) {
  while (true) {
    if (source->End - source->Start < kChunkHeadBytes) ReadMore(source);
    if (source->End - source->Start < kChunkHeadBytes || source->ReadFailure) {
      source->PassLeft = UINT64_MAX;
      return;
    }
    const std::uint8_t* head = source->Buffer.data() + source->Start;
    const std::uint32_t length = BigEndian32(head);
    const std::uint64_t whole = kChunkHeadBytes + std::uint64_t{length} + kChunkCrcBytes;
    if (source->HeaderPassed && IsUnusedAncillaryChunk(length, head + 4)) {
      Skip(source, whole);
      continue;
    }
    source->HeaderPassed = true;
    source->PassLeft = whole;
    return;
  }
}

void ReadData(png_structp png, png_bytep into, png_size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  while (count > 0) {
    if (source->PassLeft == 0) NextChunk(source);
    if ((source->Start == source->End && !ReadMore(source)) || source->ReadFailure) {
      // Outside the handler: the jump must not leave a live exception behind.
      png_error(png, source->ReadFailure ? "read failed" : kEndsEarly);
    }
    const std::size_t take = static_cast<std::size_t>(
        std::min<std::uint64_t>({count, source->End - source->Start, source->PassLeft}));
    std::memcpy(into, source->Buffer.data() + source->Start, take);
    source->Start += take;
    source->PassLeft -= take;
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
  // libpng's own size limits would refuse a large picture as "Invalid IHDR
  // data"; ours say what the limit is, in the same words for every kind,
  // before anything is allocated for the pixels.
  png_set_user_limits(png, kMostChunkBytes, kMostChunkBytes);
  png_read_info(png, session->Info);
  const png_uint_32 width = png_get_image_width(png, session->Info);
  const png_uint_32 height = png_get_image_height(png, session->Info);
  if (ExceedsPictureLimits(width, height)) {
    // Copied out first: the error jumps, and no string may be alive then.
    char text[160];
    std::snprintf(text, sizeof text, "%s", PictureLimitText(width, height).c_str());
    png_error(png, text);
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
