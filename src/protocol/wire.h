// Small readers and writers of frame bytes, shared by the commands and the
// board emulator.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/constants.h"

namespace lcdpic::protocol {

// Multi-byte parameters travel low byte first; only the low 16 bits count.
inline int ReadLe16(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return bytes[index] | (bytes[index + 1] << 8);
}

inline void WriteLe16(std::vector<std::uint8_t>& bytes, std::size_t index, std::int32_t value) {
  bytes[index] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[index + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A frame of the given length with head, command code and tail in place and
// its parameter bytes zero.
inline std::vector<std::uint8_t> NewFrame(std::uint8_t code, std::size_t length) {
  std::vector<std::uint8_t> frame(length, 0);
  frame[0] = kFrameHead;
  frame[kFrameCodeIndex] = code;
  std::copy(kFrameTail.begin(), kFrameTail.end(), frame.end() - kFrameTail.size());
  return frame;
}

inline bool EndsWithTail(const std::vector<std::uint8_t>& frame) {
  return frame.size() >= kFrameTail.size() &&
         std::equal(kFrameTail.begin(), kFrameTail.end(), frame.end() - kFrameTail.size());
}

}  // namespace lcdpic::protocol
