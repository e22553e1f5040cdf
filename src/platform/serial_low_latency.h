// Asks a serial driver to hand over received bytes at once instead of
// holding them for its latency timer (USB adapters wait up to 16 ms by
// default), which would add that much to every acknowledgement.
#pragma once

namespace lcdpic::platform {

// Best effort: drivers without the setting (pseudo-terminals, most built-in
// ports) refuse it, and the port works as before.
void RequestLowLatency(int fd);

}  // namespace lcdpic::platform
