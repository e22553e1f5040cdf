#include "protocol/com_test_cmd.h"

#include "platform/process_messages.h"
#include "platform/ticks.h"
#include "protocol/wire.h"

namespace lcdpic::protocol {

TComTestCmd::TComTestCmd(serial::TCommDevice& Device) : TCmdBase(Device) {
  FFrame = NewFrame(kCmdLinkTest, kLinkTestFrameLength);
}

void TComTestCmd::DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                            std::uint16_t BufferLength) {
  TCmdBase::DoReceive(Sender, Buffer, BufferLength);
  if (BufferLength >= kEchoMinLength) FEchoCode = FReply[kEchoCodeIndex];
}

bool TComTestCmd::Execute() {
  FFrame[kFrameParamIndex] = FLcdSizeCode;
  // Reset before sending: an echo handled while the frame drains counts.
  FEchoCode = -1;
  const bool sent = TCmdBase::Execute();
  WaitUntilDrained();
  if (!sent) return false;

  for (int waited = 0; FEchoCode == -1 && waited <= kEchoWaitLimitMs; waited += kEchoWaitStepMs) {
    platform::ProcessMessages();
    platform::Sleep(kEchoWaitStepMs);
  }
  return FEchoCode == FLcdSizeCode;
}

}  // namespace lcdpic::protocol
