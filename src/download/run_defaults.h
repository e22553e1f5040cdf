// The pace of a download as the window and the command line both run it:
// the payload packet size, the pause after each written piece of a frame,
// and the pause after each picture. Defined here once; the hidden spin boxes
// of the window only show them.
#pragma once

#include <cstdint>

#include "protocol/constants.h"

namespace lcdpic::download {

// Payload bytes handed to the writer at a time.
inline constexpr std::int32_t kPacketBytes = protocol::kDefaultPacketBytes;

// The pause after each piece a frame is written in.
inline constexpr std::int32_t kSendDelayMs = 10;

// The pause after each picture that went out, the last one included.
inline constexpr std::uint32_t kPicturePauseMs = 1000;

}  // namespace lcdpic::download
