/*
 * Turns a TFailure into one line of English. KindText words each kind with the fields that kind
 * fills, and Text hands that wording and the system cause to platform::Describe. A success gives
 * an empty string.
 */
#include "protocol/failure.h"

#include <cstdio>

namespace lcdpic::protocol {
namespace {

std::string Hex(std::uint8_t byte) {
  char text[8];
  // Writes 0x and two uppercase hex digits, so 119 gives "0x77"; the buffer leaves room for the
  // terminator.
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// "0x00 0x77": the bytes as the board sent them.
std::string HexList(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    // A space goes before every byte except the first.
    if (!text.empty()) text += ' ';
    text += Hex(byte);
  }
  return text;
}

}  // namespace

std::string TFailure::Text() const {
  if (Kind == TFailureKind::None) return "";
  return platform::Describe(KindText(), Cause);
}

std::string TFailure::KindText() const {
  switch (Kind) {
    case TFailureKind::None:
      return "";
    case TFailureKind::NotOpen:
      return "the port could not be opened";
    case TFailureKind::NoPicture:
      return "no picture to send";
    case TFailureKind::NoAck:
      return "no acknowledgement within " + std::to_string(LimitMs) + " ms after byte " +
             std::to_string(Sent) + " of " + std::to_string(Total);
    case TFailureKind::StrayByte:
      // Several bytes are listed in full; a single one, or none recorded, falls back to naming
      // Byte alone.
      if (Bytes.size() > 1) return "the board answered with stray bytes " + HexList(Bytes);
      return "the board answered with a stray byte " + Hex(Byte);
    case TFailureKind::ExtraAck: {
      std::string text = "more acknowledgements than packets sent, by byte " + std::to_string(Sent) + " of " +
                         std::to_string(Total) + " (the count slipped)";
      // The bytes sent after the count was complete are added only when some were recorded.
      if (!Bytes.empty()) text += ": the board then sent " + HexList(Bytes);
      return text;
    }
    case TFailureKind::PortLost:
      return "the port was lost";
    case TFailureKind::LineStalled:
      return "the line accepted nothing for " + std::to_string(LimitMs) + " ms";
    case TFailureKind::NotLeft:
      return std::to_string(Unsent) + " bytes had not left the port after " + std::to_string(LimitMs) + " ms";
    case TFailureKind::NoEcho:
      return "no reply to the link test within " + std::to_string(LimitMs) + " ms";
    case TFailureKind::WrongEcho:
      // The codes are written in decimal here, unlike the hex of stray bytes, e.g. "the board
      // echoed code 3 instead of 4".
      return "the board echoed code " + std::to_string(Byte) + " instead of " +
             std::to_string(Expected);
    case TFailureKind::Stopped:
      return "stopped";
  }
  // Reached only for a value outside the named kinds.
  return "";
}

}  // namespace lcdpic::protocol
