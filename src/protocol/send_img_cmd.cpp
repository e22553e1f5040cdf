#include "protocol/send_img_cmd.h"

#include <algorithm>

#include "pictures/file_info.h"
#include "platform/last_error.h"
#include "platform/wait_until.h"
#include "protocol/wire.h"
#include "serial/comm.h"
#include "serial/transfer_line.h"

namespace lcdpic::protocol {

namespace {

// The writer takes blocks of at most this many bytes.
constexpr std::int32_t kMaxBlock = 0xFFFF;

// Pause before queueing a packet again after the writer's queue was full.
constexpr std::uint32_t kQueueFullRetryMs = 2;

std::uint8_t StepOf(std::uint8_t ack) {
  switch (ack) {
    case kAck88:
      return kStepAck88;
    case kAck99:
      return kStepAck99;
    default:
      return kStepAck77;
  }
}

bool IsFlowControl(std::uint8_t byte) { return byte == kXon || byte == kXoff; }

// The acknowledgements owed once the payload up to `end` of `total` has gone
// out: the header's, one per full block, and one at the end unless the end
// closes a block.
int AcksOwed(std::int32_t end, std::int32_t total) {
  return 1 + end / kAckBlockBytes + (end == total && end % kAckBlockBytes != 0 ? 1 : 0);
}

}  // namespace

TSendImgCmd::TSendImgCmd(serial::TCommDevice& Device) : TCmdBase(Device) {
  FFrame = NewFrame(kCmdPictureHeader, kPictureHeaderLength);
}

void TSendImgCmd::DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                            std::uint16_t BufferLength) {
  TCmdBase::DoReceive(Sender, Buffer, BufferLength);
  const std::size_t length = std::min<std::size_t>(BufferLength, FReply.size());
  std::size_t end = length;
  while (end > 0 && IsFlowControl(FReply[end - 1])) --end;
  if (end == 0 || !IsAck(FReply[end - 1])) {
    if (length > 0 && !FStraySeen) {
      FStraySeen = true;
      FStray = FReply[0];
    }
    return;
  }
  // Stray bytes ahead of the acknowledgement may share its block.
  FStep = StepOf(FReply[end - 1]);
  for (std::size_t i = end; i > 0; --i) {
    const std::uint8_t byte = FReply[i - 1];
    if (IsFlowControl(byte)) continue;
    if (!IsAck(byte)) break;
    ++FAcksHeard;
  }
  FStraySeen = false;
}

void TSendImgCmd::ClearAcks() {
  FAcksOwed = 0;
  FAcksHeard = 0;
  FStraySeen = false;
}

TSendImgCmd::TAckResult TSendImgCmd::WaitForAck() {
  const bool ended = platform::WaitUntil(
      [this] { return FAcksHeard >= FAcksOwed || FDevice.FStopFlag || !FDevice.WriterAlive(); }, FAckLimitMs);
  if (FAcksHeard > FAcksOwed) return TAckResult::Slipped;
  if (FAcksHeard == FAcksOwed) return TAckResult::Acked;
  if (FDevice.FStopFlag) return TAckResult::Stopped;
  if (ended || FDevice.LineWentAway()) return TAckResult::PortLost;
  return TAckResult::TimedOut;
}

std::uint32_t TSendImgCmd::SettleMs() const {
  const auto rate = static_cast<std::uint32_t>(std::max(FDevice.FBaudRate, 1));
  // A character is 10 bits on the line; rounded up to whole milliseconds.
  return FSettleLatencyMs + (kSettleCharacters * 10 * 1000 + rate - 1) / rate;
}

TFailureKind TSendImgCmd::Settle() {
  (void)platform::WaitUntil(
      [this] { return FAcksHeard > FAcksOwed || FDevice.FStopFlag || !FDevice.WriterAlive(); }, SettleMs());
  if (FAcksHeard > FAcksOwed) return TFailureKind::ExtraAck;
  if (FDevice.FStopFlag) return TFailureKind::Stopped;
  if (!FDevice.WriterAlive() || FDevice.LineWentAway()) return TFailureKind::PortLost;
  return TFailureKind::None;
}

// Records why a drain that did not finish ends the picture; false when it
// was a stop, which ends the transfer without failing it.
bool TSendImgCmd::DrainFailed(serial::TDrainResult drain) {
  const TFailure failure = DrainFailure(drain);
  if (failure.Kind == TFailureKind::None || failure.Kind == TFailureKind::Stopped) return false;
  FFailure = failure;
  return true;
}

void TSendImgCmd::Report(std::int32_t Sent, std::int32_t Total) {
  if (FOnProgress) FOnProgress(FFileInfo->FNode, Sent, Total);
}

bool TSendImgCmd::Execute() {
  FStep = kStepHeader;
  FFailure = {};
  if (FFileInfo == nullptr) return Fail({TFailureKind::NoPicture});
  // A packet size below 1 would never advance; the writer's blocks are
  // 16-bit counted.
  if (FSendLen < 1) return Fail({TFailureKind::NoPicture});
  const std::int32_t packet = std::min(FSendLen, kMaxBlock);

  FFrame[kHeaderNumberIndex] = FImgIndex;
  WriteLe16(FFrame, kHeaderWidthIndex, FFileInfo->FWidth);
  WriteLe16(FFrame, kHeaderHeightIndex, FFileInfo->FHeight);
  FStep = kStepHeader;
  serial::TTransferLine line(FDevice);
  ClearAcks();
  FAcksOwed = 1;
  if (!TCmdBase::Execute()) return Fail(NotOpen());
  // A port that the header's send had to open got the line profile's
  // gathering and threads that may run anywhere.
  line.Reapply();
  if (DrainFailed(FDevice.LastDrain())) return false;

  const std::vector<std::uint8_t>& payload = FFileInfo->FPayload;
  const auto total = static_cast<std::int32_t>(payload.size());
  std::int32_t sent = 0;
  serial::TComm* comm = FDevice.GetComm();

  while (sent <= total && !FDevice.FStopFlag) {
    if (FWaitBack && (sent % kAckBlockBytes == 0 || sent == total)) {
      const TAckResult ack = WaitForAck();
      if (ack == TAckResult::Stopped) break;
      if (ack == TAckResult::PortLost) return Fail(PortLost());
      if (ack == TAckResult::Slipped) {
        TFailure slipped{TFailureKind::ExtraAck};
        slipped.Sent = sent;
        slipped.Total = total;
        return Fail(slipped);
      }
      if (ack == TAckResult::TimedOut) {
        if (FStraySeen) {
          TFailure stray{TFailureKind::StrayByte};
          stray.Byte = FStray;
          return Fail(stray);
        }
        TFailure none{TFailureKind::NoAck};
        none.Sent = sent;
        none.Total = total;
        none.LimitMs = FAckLimitMs;
        return Fail(none);
      }
    }
    if (sent == total) {
      if (!FWaitBack) break;
      const TFailureKind settled = Settle();
      if (settled == TFailureKind::Stopped) break;
      if (settled != TFailureKind::None) {
        TFailure failure = settled == TFailureKind::PortLost ? PortLost() : TFailure{settled};
        failure.Sent = sent;
        failure.Total = total;
        return Fail(failure);
      }
      break;
    }

    const std::int32_t length = std::min(total - sent, packet);
    // A writer that ended with the line is not posted to: the refusal would
    // show the raw post error to the operator.
    if (!FDevice.WriterAlive()) return Fail(PortLost());
    // A stale 1816 left by an earlier refusal must not make a refusal for
    // another reason (no writer at all) look like a full queue.
    platform::SetLastError(platform::kErrorSuccess);
    if (!comm->WriteBlock(payload.data() + sent, static_cast<std::uint16_t>(length))) {
      if (platform::GetLastError() == platform::kErrorNotEnoughQuota) {
        // An acknowledgement already counted still counts on the retry.
        (void)platform::WaitUntil([this] { return FDevice.FStopFlag; }, kQueueFullRetryMs);
        continue;
      }
      // The writer is gone: the packet will never reach the line.
      return Fail(PortLost(platform::LastOsError()));
    }
    // From now on the board owes the acknowledgements this packet brings.
    FAcksOwed = AcksOwed(sent + length, total);
    FStep = kStepWaiting;
    const serial::TDrainResult drain = FDevice.WaitUntilDrained();
    if (DrainFailed(drain)) return false;
    // A stop gives up the rest of the packet in the writer: not counted.
    if (drain == serial::TDrainResult::Stopped) break;
    sent += length;
    if (sent % kProgressStepBytes == 0) Report(sent, total);
  }
  if (FDevice.FStopFlag) {
    FFailure = {TFailureKind::Stopped};
    return true;
  }
  Report(total, total);
  return true;
}

}  // namespace lcdpic::protocol
