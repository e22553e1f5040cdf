// Why a command failed (or was stopped), in terms a person can act on. The
// commands keep Execute()'s boolean; this says what lies behind a false, and
// a true that came from a stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace lcdpic::protocol {

enum class TFailureKind : std::uint8_t {
  None,          // the command did what it was asked
  NotOpen,       // the port was closed and could not be opened
  NoPicture,     // no picture entry, or no usable packet size
  NoAck,         // no acknowledgement within the limit after byte Sent of Total
  StrayByte,     // no acknowledgement; the board answered with Byte instead
  ExtraAck,      // more acknowledgements than packets sent, by byte Sent of Total
  PortLost,      // the line hung up, the port was closed, or its writer ended
  LineStalled,   // the line accepted nothing for the limit
  NotLeft,       // Unsent bytes were still in the port's output queue after LimitMs
  NoEcho,        // the link test heard no usable reply
  WrongEcho,     // the link test's echo carried another code (Byte)
  Stopped,       // the operator's stop ended the command
};

// The core's status (the kind, and in Cause the system's failure behind it
// when there was one: a read or write that failed as the line went away, a
// refused write, a port that would not open), with what the kind needs told.
struct TFailure : platform::TStatus<TFailureKind> {
  using TStatus::TStatus;

  std::int32_t Sent = 0;   // NoAck, StrayByte, ExtraAck: payload bytes out when the wait began
  std::int32_t Total = 0;  // NoAck, StrayByte, ExtraAck: payload length
  std::uint8_t Byte = 0;   // StrayByte: the first other byte; WrongEcho: the code echoed
  // StrayByte: the bytes the board sent instead of an acknowledgement;
  // ExtraAck: those it sent once the count was complete (a few at most).
  std::vector<std::uint8_t> Bytes;
  std::uint8_t Expected = 0;  // WrongEcho: the code sent
  std::uint32_t LimitMs = 0;  // NoAck, LineStalled, NotLeft, NoEcho: the limit that ran out
  std::uint32_t Unsent = 0;   // NotLeft: the bytes that had not left

  // English, one line, without a final stop, e.g. "no acknowledgement
  // within 2000 ms after byte 1024 of 153600", or "the port was lost
  // (read: Input/output error)" when the system said why.
  std::string Text() const;

 private:
  std::string KindText() const;
};

}  // namespace lcdpic::protocol
