// Every byte, size and limit of the wire between the tool and the LCD board.
// The commands and the board emulator both read them from here, so the two
// ends of the line cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

// Acknowledgements: a reply block whose first byte is one of these ends an
// acknowledgement wait. The tool does not tell them apart.
inline constexpr std::uint8_t kAck77 = 0x77;
inline constexpr std::uint8_t kAck88 = 0x88;
inline constexpr std::uint8_t kAck99 = 0x99;

// The line's software flow control characters; the board never sends them
// as data, or the tool's port would take them as XON/XOFF.
inline constexpr std::uint8_t kXon = 0x11;
inline constexpr std::uint8_t kXoff = 0x13;

// The board acknowledges after the header, after every kAckBlockBytes of
// payload and after the last payload byte.
inline constexpr int kAckBlockBytes = 1024;
inline constexpr std::uint32_t kAckTimeoutMs = 2000;
inline constexpr int kAckPollMs = 2;

// Progress is reported whenever the bytes sent reach a multiple of this.
inline constexpr int kProgressStepBytes = 512;

// The window's payload packet size.
inline constexpr int kDefaultPacketBytes = 1024;

// Link test echo wait: steps of 10 ms while the counter is at most 1000,
// about one second in all.
inline constexpr int kEchoWaitLimitMs = 1000;
inline constexpr int kEchoWaitStepMs = 10;

// Polling step of every wait for the writer to drain.
inline constexpr int kDrainPollMs = 2;

// Every reply block is copied to the start of a buffer of this size.
inline constexpr std::size_t kReplyBufferSize = 32768;

// Panel resolution codes sent in the link test.
inline constexpr std::uint8_t kLcd320x240 = 1;
inline constexpr std::uint8_t kLcd480x272 = 2;
inline constexpr std::uint8_t kLcd640x480 = 3;
inline constexpr std::uint8_t kLcd800x480 = 4;
inline constexpr std::uint8_t kLcd800x600 = 5;

}  // namespace lcdpic::protocol
