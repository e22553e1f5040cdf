// What the emulated panel would show, written where a person can look at it:
// NNN.png (8-bit RGB) and NNN.rgb565 (the payload exactly as received).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "platform/status.h"

namespace lcdpic::board {

enum class TFileFailure : std::uint8_t {
  None,
  System,   // a file call failed; the cause holds its errno and text
  Encoder,  // the PNG encoder refused; the cause holds its message
};

struct TFileResult : platform::TStatus<TFileFailure> {
  std::string Path;  // the file that failed
  std::vector<std::string> Written;
};

// RGB565 words, high byte first, to 8-bit red, green, blue; the top bits of
// each channel are repeated into the low ones so full scale stays full.
std::vector<std::uint8_t> Rgb565ToRgb888(const std::vector<std::uint8_t>& payload);

// "007": the picture number as the file stem.
std::string PictureStem(int number);

// Writes both files into dir (which must exist), each first under a
// temporary name and then renamed, so a reader never sees half a file. A
// picture with no pixels gets only its (empty) raw file.
TFileResult WritePictureFiles(const std::filesystem::path& dir, const TBoardPicture& picture);

}  // namespace lcdpic::board
