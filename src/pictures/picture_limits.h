// The largest picture either reader decodes. Panels are at most 800 x 600;
// the cap only keeps a lying header from asking for gigabytes.
#pragma once

#include <cstdint>

namespace lcdpic::pictures {

// 256 MiB of 24-bit pixels, about 89 million pixels.
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{256} << 20;

inline bool ExceedsDecodeCap(std::uint64_t width, std::uint64_t height) {
  return width * height > kMaxDecodedBytes / 3;  // both at most 2^32: no overflow
}

}  // namespace lcdpic::pictures
