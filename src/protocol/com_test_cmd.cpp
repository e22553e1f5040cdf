/*
 * Runs the link test. The constructor builds the frame, and Execute writes the resolution code
 * into it and sends it. Execute then waits while DoReceive records the board's echo, and sorts the
 * outcome into a failure kind.
 */
#include "protocol/com_test_cmd.h"

#include "platform/wait_until.h"
#include "protocol/wire.h"
#include "serial/comm_device.h"

namespace lcdpic::protocol {

TComTestCmd::TComTestCmd(serial::TCommDevice& Device) : TCmdBase(Device) {
  FFrame = NewFrame(kCmdLinkTest, kLinkTestFrameLength);
}

void TComTestCmd::DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                            std::uint16_t BufferLength) {
  TCmdBase::DoReceive(Sender, Buffer, BufferLength);
  // A block of two bytes or fewer leaves FEchoCode as it was.
  if (BufferLength >= kEchoMinLength) FEchoCode = FReply[kEchoCodeIndex];
}

bool TComTestCmd::Execute() {
  FFrame[kFrameParamIndex] = FLcdSizeCode;
  FFailure = {};
  // Reset before sending: an echo handled while the frame drains counts.
  FEchoCode = -1;
  if (!TCmdBase::Execute()) return Fail(NotOpen());
  // A write that did not drain fails before any wait for the echo.
  if (const TFailure drain = DrainFailure(FDevice.LastDrain()); drain.Kind != TFailureKind::None) {
    return Fail(drain);
  }
  (void)platform::WaitUntil(
      [this] { return FEchoCode != -1 || FDevice.StopRequested() || !FDevice.WriterAlive(); },
      FEchoLimitMs);
  // The wait's own result is ignored and the watched fields decide: first an echo, then a stop,
  // then a lost line, and only after those a timeout.
  if (FEchoCode == FLcdSizeCode) return true;
  if (FEchoCode != -1) {
    TFailure wrong{TFailureKind::WrongEcho};
    wrong.Byte = static_cast<std::uint8_t>(FEchoCode);
    wrong.Expected = FLcdSizeCode;
    return Fail(wrong);
  }
  if (FDevice.StopRequested()) return Fail({TFailureKind::Stopped});
  if (FDevice.LineWentAway()) return Fail(PortLost());
  TFailure none{TFailureKind::NoEcho};
  none.LimitMs = FEchoLimitMs;
  return Fail(none);
}

}  // namespace lcdpic::protocol
