// Baud rates on Linux ttys. Rates with a Bnnn constant go through termios;
// the others (128000, 256000, 512000 for the board) need the kernel's
// termios2 with BOTHER, whose header cannot share a file with <termios.h>.
// These two calls keep that header in serial_baud_termios2.cpp.
#pragma once

#include <cstdint>

namespace lcdpic::platform {

// Sets the output rate of `fd` to `rate` with BOTHER and leaves the input
// rate "same as output". False with errno set on failure.
bool WriteBaudRateOther(int fd, std::uint32_t rate);

// The output rate `fd` has now, whichever way it was set.
bool ReadBaudRate(int fd, std::uint32_t* rate);

}  // namespace lcdpic::platform
