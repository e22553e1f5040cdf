// What the BMP and JPEG entry targets share: the input is loaded as the
// contents of a file under the kind's name, as the window and the command
// line load a file, through the header probe and the full entry, whose
// answers must agree. It stays in memory: no file is written or read, so an
// execution costs what the decoding costs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lcdpic::fuzz {

// Loads data as the file "input<extension>" (".bmp", ".jpg"). Aborts
// when the probe and the full load disagree; any other fault is left to the
// sanitizers.
void LoadAsFileContents(const std::uint8_t* data, std::size_t size, const char* extension);

}  // namespace lcdpic::fuzz
