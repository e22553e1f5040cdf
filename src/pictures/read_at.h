// How the readers get at a file's bytes without holding all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lcdpic::pictures {

// Reads up to count bytes at an offset of the file; returns how many it got
// (fewer only at the end of the file). May throw TLoadError.
using TReadAt = std::function<std::size_t(std::uint64_t offset, std::uint8_t* into, std::size_t count)>;

}  // namespace lcdpic::pictures
