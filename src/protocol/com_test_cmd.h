// TComTestCmd: the link test. Sends AA 01 <resolution code> CC 33 C3 3C and
// passes when the board sends the code back, at index 2 of a reply of three
// bytes or more, within about one second.
#pragma once

#include <cstdint>

#include "protocol/cmd_base.h"

namespace lcdpic::protocol {

class TComTestCmd : public TCmdBase {
 public:
  explicit TComTestCmd(serial::TCommDevice& Device);

  // Takes index 2 of a block of three bytes or more as the echoed code;
  // shorter blocks change nothing.
  void DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                 std::uint16_t BufferLength) override;
  // True when the board echoed FLcdSizeCode. The first usable reply decides:
  // a wrong echo fails at once, a missing one after about one second; a port
  // that cannot be opened, a lost line and a stop fail without waiting.
  // Failure() says which.
  bool Execute() override;

  std::uint8_t FLcdSizeCode = 0;
  // How long the echo may take; tests shorten it.
  std::uint32_t FEchoLimitMs = kEchoWaitLimitMs;
  // The code the board sent back; -1 while no usable reply has come.
  std::int32_t FEchoCode = 0;
};

}  // namespace lcdpic::protocol
