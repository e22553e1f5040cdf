// Writes the seeds that the project's files on disk do not give: JPEG files
// of each kind our encoder makes (the BMP suite and the samples cover BMP),
// and line traffic for the emulator in the board target's input form.
//   lcdpic_fuzz_seeds JPEG_DIR BOARD_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "protocol/constants.h"
#include "protocol/lcd_size.h"
#include "protocol/wire.h"

namespace {

namespace fs = std::filesystem;
namespace p = lcdpic::protocol;
using Bytes = std::vector<std::uint8_t>;

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic filler that differs with the seed: for seed 1, byte 0 is (0 + 7) ^ 0 = 7 and byte
// 8 is (248 + 7) ^ 1 = 254.
Bytes Pattern(std::size_t count, unsigned seed) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 7) ^ (i >> 3));
  return bytes;
}

void WriteJpegSeeds(const fs::path& dir) {
  using lcdpic::testing::EncodeJpeg;
  Write(dir / "colour-13x7.jpg", EncodeJpeg(13, 7, 3, Pattern(13 * 7 * 3, 1)));
  Write(dir / "gray-16x16.jpg", EncodeJpeg(16, 16, 1, Pattern(16 * 16, 2), 100));
  Write(dir / "progressive-40x24.jpg", EncodeJpeg(40, 24, 3, Pattern(40 * 24 * 3, 3), 80, true));
  Write(dir / "progressive-gray-9x9.jpg", EncodeJpeg(9, 9, 1, Pattern(81, 4), 50, true));
  // The first half of a whole JPEG, so the decoder meets the end of the data before the picture is
  // complete.
  const Bytes cut = EncodeJpeg(32, 32, 3, Pattern(32 * 32 * 3, 5));
  Write(dir / "cut-32x32.jpg", Bytes(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(cut.size() / 2)));
}

// Board input: modes, panel, then pieces of up to 64 bytes each, no pause.
Bytes BoardInput(std::uint8_t modes, std::uint8_t panel, const Bytes& line) {
  // The two leading bytes become the board target's fault modes and panel.
  Bytes input{modes, panel};
  for (std::size_t at = 0; at < line.size(); at += 64) {
    const std::size_t length = std::min<std::size_t>(64, line.size() - at);
    // The low six bits carry length - 1 and the top two stay 0, which picks the zero pause; a
    // 130-byte line gives pieces of 64, 64 and 2 with control bytes 63, 63 and 1.
    input.push_back(static_cast<std::uint8_t>(length - 1));
    input.insert(input.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                 line.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  return input;
}

Bytes Header(int number, int width, int height) {
  Bytes frame = p::NewFrame(p::kCmdPictureHeader, p::kPictureHeaderLength);
  frame[p::kHeaderNumberIndex] = static_cast<std::uint8_t>(number);
  p::WriteLe16(frame, p::kHeaderWidthIndex, width);
  p::WriteLe16(frame, p::kHeaderHeightIndex, height);
  return frame;
}

void WriteBoardSeeds(const fs::path& dir) {
  Bytes linkTests;
  // One link test per panel size code, all in a single input.
  for (const auto& size : p::kLcdSizes) {
    Bytes frame = p::NewFrame(p::kCmdLinkTest, p::kLinkTestFrameLength);
    frame[p::kFrameParamIndex] = size.Code;
    linkTests.insert(linkTests.end(), frame.begin(), frame.end());
  }
  Write(dir / "link-tests", BoardInput(0, 0, linkTests));

  // A 4 x 2 picture, so 4 * 2 * 2 = 16 payload bytes follow the header.
  Bytes small = Header(1, 4, 2);
  const Bytes payload = Pattern(4 * 2 * 2, 6);
  small.insert(small.end(), payload.begin(), payload.end());
  Write(dir / "small-picture", BoardInput(0, 0, small));
  // Modes 0x3C: Garbage on, DropAck (0x3C >> 3) & 3 = 3, and bit 0x20 set with top bits 0, so
  // HangupAfter is 0 * 700 = 0 and the board hangs up right after accepting the header.
  Write(dir / "small-picture-faults", BoardInput(0x3C, 1, small));

  // Two blocks of a 32 x 32 picture: acknowledgements every 1024 bytes.
  Bytes blocks = Header(7, 32, 32);
  // 32 * 32 * 2 = 2048 bytes, exactly two 1024-byte blocks.
  const Bytes big = Pattern(32 * 32 * 2, 8);
  blocks.insert(blocks.end(), big.begin(), big.end());
  Write(dir / "two-blocks", BoardInput(0, 2, blocks));

  Bytes noise = Pattern(200, 9);
  // Flow control and frame head bytes after the noise; mode 0x04 adds garbage bursts before the
  // replies.
  noise.insert(noise.end(), {p::kXon, p::kXoff, p::kFrameHead, p::kFrameHead});
  Write(dir / "noise", BoardInput(0x04, 3, noise));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s JPEG_DIR BOARD_DIR\n", argv[0]);
    return 2;
  }
  // The directories must exist before Write opens files in them.
  fs::create_directories(argv[1]);
  fs::create_directories(argv[2]);
  WriteJpegSeeds(argv[1]);
  WriteBoardSeeds(argv[2]);
  return 0;
}
