// The POSIX backend's mapping between the device-control block and termios,
// on its own so that the mapping can be checked whole: a pseudo-terminal
// keeps only part of it (it forces 8 data bits and no parity).
#pragma once

#include <termios.h>

#include "platform/serial_device.h"

namespace lcdpic::platform {

// Raw mode plus the frame, flow control and control characters of `state`.
// Termios has no word for the XON/XOFF limits, DSR flow and sensitivity,
// continuing after XOFF, null stripping or the error replacement character;
// those are left out.
void ComposeTermios(const CommState& state, termios* tio);

// Overwrites the fields of `state` that termios holds.
void ReadTermiosInto(const termios& tio, CommState* state);

}  // namespace lcdpic::platform
