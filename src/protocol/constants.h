// Every byte, size and limit of the wire between the tool and the LCD board.
// The commands and the board emulator both read them from here, so the two
// ends of the line cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "serial/line_profile.h"

namespace lcdpic::protocol {

// Command frame: head, command code, parameters, fixed tail. No length field,
// no checksum, no escaping.
inline constexpr std::uint8_t kFrameHead = 0xAA;
inline constexpr std::array<std::uint8_t, 4> kFrameTail = {0xCC, 0x33, 0xC3, 0x3C};
inline constexpr std::size_t kFrameCodeIndex = 1;
inline constexpr std::size_t kFrameParamIndex = 2;

// Link test: AA 01 <resolution code> tail. The board echoes it; the tool
// reads the code back at index 2 of a reply of 3 bytes or more.
inline constexpr std::uint8_t kCmdLinkTest = 0x01;
inline constexpr std::size_t kLinkTestFrameLength = 7;
inline constexpr std::size_t kEchoCodeIndex = 2;
inline constexpr std::size_t kEchoMinLength = 3;

// Picture header: AA 06 <number> <width lo> <width hi> <height lo> <height hi>
// tail, followed by width x height x 2 raw payload bytes.
inline constexpr std::uint8_t kCmdPictureHeader = 0x06;
inline constexpr std::size_t kPictureHeaderLength = 11;
inline constexpr std::size_t kHeaderNumberIndex = 2;
inline constexpr std::size_t kHeaderWidthIndex = 3;
inline constexpr std::size_t kHeaderHeightIndex = 5;
inline constexpr int kBytesPerPixel = 2;

// Acknowledgements: a reply block whose last byte (flow control characters
// aside) is one of these ends an acknowledgement wait; the board's reply
// ends what it sends, so a block that ends otherwise is noise, whatever it
// holds. The tool does not tell the three apart.
inline constexpr std::uint8_t kAck77 = 0x77;
inline constexpr std::uint8_t kAck88 = 0x88;
inline constexpr std::uint8_t kAck99 = 0x99;

inline constexpr bool IsAck(std::uint8_t byte) {
  return byte == kAck77 || byte == kAck88 || byte == kAck99;
}

// The line's software flow control characters (defined with the line
// profile); the board never sends them as data, or the tool's port would
// take them as XON/XOFF.
using serial::kXon;
using serial::kXoff;

// Picture numbers the header carries.
inline constexpr int kMinPictureNumber = 1;
inline constexpr int kMaxPictureNumber = 255;

// The board acknowledges after the header, after every kAckBlockBytes of
// payload and after the last payload byte.
inline constexpr int kAckBlockBytes = 1024;
inline constexpr std::uint32_t kAckTimeoutMs = 2000;

// A picture counts as sent only when, after its last acknowledgement, the
// line stays up and no further acknowledgement comes for this long: a few
// character times (kSettleCharacters at the line's rate) plus the line's
// own latency. A board that drops the line or answers once more than it
// was sent to then fails the picture instead of passing it.
inline constexpr std::uint32_t kSettleLatencyMs = 30;
inline constexpr std::uint32_t kSettleCharacters = 4;

// Progress is reported whenever the bytes sent reach a multiple of this.
inline constexpr int kProgressStepBytes = 512;

// The window's payload packet size.
inline constexpr int kDefaultPacketBytes = 1024;

// A board whose picture payload stops coming gives that picture up after
// about this long; until then it takes whatever arrives (a link test frame
// too) as payload.
inline constexpr std::uint32_t kBoardPayloadTimeoutMs = 1000;

// The link test waits about one second for the echo.
inline constexpr std::uint32_t kEchoWaitLimitMs = 1000;

// Every reply block is copied to the start of a buffer of this size.
inline constexpr std::size_t kReplyBufferSize = 32768;

}  // namespace lcdpic::protocol
