// One picture file to a board without a list: for the programs and tests
// that put a sample picture on a board. It goes out as the download run
// sends a row: acknowledgements checked, packets of kDefaultPacketBytes, at
// the default line rate.
#pragma once

#include <cstdint>
#include <string>

namespace lcdpic::protocol {

// "" when the board acknowledged the whole picture; otherwise why not, in
// English (the picture's load error, the port that would not open, or the
// transfer's failure).
std::string SendPictureFile(const std::string& port, const std::string& file, std::uint8_t number);

}  // namespace lcdpic::protocol
