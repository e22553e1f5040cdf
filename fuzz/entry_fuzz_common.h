// What the BMP and JPEG entry targets share: the input goes to a file under
// the kind's name, and is loaded as the window and the command line load it,
// through the header probe and the full entry, whose answers must agree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lcdpic::fuzz {

// Loads data as a file named "input<extension>" (".bmp", ".jpg"). Aborts
// when the probe and the full load disagree; any other fault is left to the
// sanitizers.
void LoadAsFile(const std::uint8_t* data, std::size_t size, const char* extension);

}  // namespace lcdpic::fuzz
