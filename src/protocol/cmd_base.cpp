#include "protocol/cmd_base.h"

#include <algorithm>

#include "serial/comm.h"
#include "serial/comm_device.h"

namespace lcdpic::protocol {

TCmdBase::TCmdBase(serial::TCommDevice& Device) : FDevice(Device) {
  FDevice.GetComm()->OnSendDataEmpty = [this](serial::TComm* Sender) { DoSendEmpty(Sender); };
  FDevice.OnReply = [this](serial::TComm* Sender, const std::uint8_t* Buffer,
                           std::uint16_t BufferLength) { DoReceive(Sender, Buffer, BufferLength); };
}

// Both handlers are cleared even when a later command has replaced them:
// the handler of a freed command must never be reachable, and the device
// holds only one of each.
TCmdBase::~TCmdBase() {
  FDevice.OnReply = nullptr;
  FDevice.GetComm()->OnSendDataEmpty = nullptr;
}

void TCmdBase::DoReceive(serial::TComm*, const std::uint8_t* Buffer, std::uint16_t BufferLength) {
  const std::size_t length = std::min<std::size_t>(BufferLength, FReply.size());
  if (length > 0) std::copy_n(Buffer, length, FReply.begin());
}

void TCmdBase::DoSendEmpty(serial::TComm*) {}

bool TCmdBase::Execute() {
  return FDevice.SendBytes(FFrame, static_cast<std::int32_t>(FFrame.size()));
}

bool TCmdBase::Fail(TFailure failure) {
  FFailure = failure;
  return false;
}

TFailure TCmdBase::PortLost(const platform::OsError& fallback) const {
  TFailure lost{TFailureKind::PortLost};
  // A line that went away has its hang-up notice, which says why, handled
  // first.
  (void)FDevice.LineWentAway();
  const platform::OsError& line = FDevice.LineError();
  lost.Cause = line ? line : fallback;
  return lost;
}

TFailure TCmdBase::NotOpen() const {
  TFailure failure{TFailureKind::NotOpen};
  failure.Cause = FDevice.LastOpen().Status.Cause;
  return failure;
}

TFailure TCmdBase::DrainFailure(const serial::TDrainStatus& drain) const {
  switch (drain.Kind) {
    case serial::TDrainResult::Drained:
      return {};
    case serial::TDrainResult::Stopped:
      return {TFailureKind::Stopped};
    case serial::TDrainResult::Stalled: {
      TFailure stalled{TFailureKind::LineStalled};
      stalled.LimitMs = FDevice.StallLimitMs();
      return stalled;
    }
    case serial::TDrainResult::NotLeft: {
      TFailure left{TFailureKind::NotLeft};
      left.Unsent = FDevice.LastUnsent();
      left.LimitMs = FDevice.LastLeaveLimitMs();
      left.Cause = drain.Cause;
      return left;
    }
    case serial::TDrainResult::WriterGone:
    case serial::TDrainResult::Refused:
      // The refusal's reason matters only when the line has none.
      return PortLost(drain.Cause);
  }
  return {};
}

}  // namespace lcdpic::protocol
