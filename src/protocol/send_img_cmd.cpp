#include "protocol/send_img_cmd.h"

#include <algorithm>

#include "pictures/file_info.h"
#include "platform/wait_until.h"
#include "protocol/wire.h"
#include "serial/comm.h"
#include "serial/line_profile.h"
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
  // XON and XOFF are the line's, never the board's words.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsFlowControl(FReply[i])) bytes.push_back(FReply[i]);
  }
  if (bytes.empty()) return;
  if (FFinalOwed) {
    TakeFinalReply(bytes);
  } else {
    TakeReply(bytes);
  }
}

// Before the last packet: the board's reply ends what it sends, so a read
// holds acknowledgements only in the run of them that closes it; noise
// ahead of that run is seen through, whatever it holds.
void TSendImgCmd::TakeReply(std::span<const std::uint8_t> bytes) {
  const std::size_t run = TrailingAcks(bytes);
  if (run == 0) {
    NoteStrays(bytes);
    return;
  }
  for (const std::uint8_t ack : bytes.last(run)) CountAck(ack);
}

// After the last packet the board may go on talking. An acknowledgement
// value that comes first (since the last packet or the last acknowledgement)
// is an acknowledgement even with chatter behind it, in the same read or a
// later one; noise ahead of one is seen through as before, and so it is
// when the chatter behind it came in the same read: the last run of
// acknowledgement values in the read is the reply. Once the count is
// complete every further byte is unexpected and every acknowledgement value
// among them one too many, however the reads split.
void TSendImgCmd::TakeFinalReply(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (FAcksHeard >= FAcksOwed) {
      for (const std::uint8_t byte : bytes.subspan(at)) {
        if (FUnexpected.size() < kNamedBytes) FUnexpected.push_back(byte);
        if (IsAck(byte)) ++FAcksHeard;
      }
      return;
    }
    if (FFirstSinceAck && IsAck(bytes[at])) {
      CountAck(bytes[at++]);
      continue;
    }
    const std::span<const std::uint8_t> rest = bytes.subspan(at);
    std::size_t end = rest.size();
    while (end > 0 && !IsAck(rest[end - 1])) --end;
    if (end == 0) {
      NoteStrays(rest);
      FFirstSinceAck = false;
      return;
    }
    at += end - TrailingAcks(rest.first(end));
    FFirstSinceAck = true;
  }
}

std::size_t TSendImgCmd::TrailingAcks(std::span<const std::uint8_t> bytes) {
  std::size_t run = 0;
  while (run < bytes.size() && IsAck(bytes[bytes.size() - 1 - run])) ++run;
  return run;
}

void TSendImgCmd::CountAck(std::uint8_t ack) {
  if (FAcksHeard >= FAcksOwed && FUnexpected.size() < kNamedBytes) FUnexpected.push_back(ack);
  ++FAcksHeard;
  FStep = StepOf(ack);
  FStrays.clear();
  FFirstSinceAck = true;
}

void TSendImgCmd::NoteStrays(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (FStrays.size() == kNamedBytes) break;
    FStrays.push_back(byte);
  }
}

void TSendImgCmd::ClearAcks() {
  FAcksOwed = 0;
  FAcksHeard = 0;
  FFinalOwed = false;
  FFirstSinceAck = true;
  FStrays.clear();
  FUnexpected.clear();
}

TSendImgCmd::TAckResult TSendImgCmd::WaitForAck() {
  const bool ended = platform::WaitUntil(
      [this] { return FAcksHeard >= FAcksOwed || FDevice.StopRequested() || !FDevice.WriterAlive(); }, FAckLimitMs);
  if (FAcksHeard > FAcksOwed) return TAckResult::Slipped;
  if (FAcksHeard == FAcksOwed) return TAckResult::Acked;
  if (FDevice.StopRequested()) return TAckResult::Stopped;
  if (ended || FDevice.LineWentAway()) return TAckResult::PortLost;
  return TAckResult::TimedOut;
}

std::uint32_t TSendImgCmd::SettleMs() const {
  return FSettleLatencyMs + serial::LineTimeMs(kSettleCharacters, static_cast<std::uint32_t>(std::max(FDevice.BaudRate(), 1)));
}

void TSendImgCmd::BeginFinalReplies() {
  FFinalOwed = true;
  FFirstSinceAck = true;
}

TFailure TSendImgCmd::Slipped(std::int32_t sent, std::int32_t total) const {
  TFailure slipped{TFailureKind::ExtraAck};
  slipped.Sent = sent;
  slipped.Total = total;
  slipped.Bytes = FUnexpected;
  return slipped;
}

TFailureKind TSendImgCmd::Settle() {
  (void)platform::WaitUntil(
      [this] { return FAcksHeard > FAcksOwed || FDevice.StopRequested() || !FDevice.WriterAlive(); }, SettleMs());
  if (FAcksHeard > FAcksOwed) return TFailureKind::ExtraAck;
  if (FDevice.StopRequested()) return TFailureKind::Stopped;
  if (!FDevice.WriterAlive() || FDevice.LineWentAway()) return TFailureKind::PortLost;
  return TFailureKind::None;
}

// Records why a drain that did not finish ends the picture; false when it
// was a stop, which ends the transfer without failing it.
bool TSendImgCmd::DrainFailed(const serial::TDrainStatus& drain) {
  const TFailure failure = DrainFailure(drain);
  if (failure.Kind == TFailureKind::None || failure.Kind == TFailureKind::Stopped) return false;
  FFailure = failure;
  return true;
}

void TSendImgCmd::Report(std::int32_t Sent, std::int32_t Total) {
  if (FOnProgress) FOnProgress(Sent, Total);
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
  // A picture without payload is done with the header's acknowledgement.
  if (FFileInfo->FPayload.empty()) BeginFinalReplies();
  if (!TCmdBase::Execute()) return Fail(NotOpen());
  // A port that the header's send had to open got the line profile's
  // gathering and threads that may run anywhere.
  line.Reapply();
  if (DrainFailed(FDevice.LastDrain())) return false;

  const std::vector<std::uint8_t>& payload = FFileInfo->FPayload;
  const auto total = static_cast<std::int32_t>(payload.size());
  std::int32_t sent = 0;
  serial::TComm* comm = FDevice.GetComm();

  while (sent <= total && !FDevice.StopRequested()) {
    if (FWaitBack && (sent % kAckBlockBytes == 0 || sent == total)) {
      const TAckResult ack = WaitForAck();
      if (ack == TAckResult::Stopped) break;
      if (ack == TAckResult::PortLost) return Fail(PortLost());
      if (ack == TAckResult::Slipped) return Fail(Slipped(sent, total));
      if (ack == TAckResult::TimedOut) {
        if (!FStrays.empty()) {
          TFailure stray{TFailureKind::StrayByte};
          stray.Byte = FStrays.front();
          stray.Bytes = FStrays;
          stray.Sent = sent;
          stray.Total = total;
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
      // Without acknowledgements only the line can say the picture went
      // out: it counts as sent once its last byte has left the port.
      if (!FWaitBack) {
        const serial::TDrainStatus left = FDevice.WaitUntilOutputLeft();
        if (DrainFailed(left)) return false;
        break;
      }
      const TFailureKind settled = Settle();
      if (settled == TFailureKind::Stopped) break;
      if (settled == TFailureKind::ExtraAck) return Fail(Slipped(sent, total));
      if (settled != TFailureKind::None) {
        TFailure failure = PortLost();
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
    const serial::TWriteStatus queued = comm->WriteBlock(payload.data() + sent, static_cast<std::uint16_t>(length));
    if (queued.Kind == serial::TWriteRefusal::QueueFull) {
      // An acknowledgement already counted still counts on the retry.
      (void)platform::WaitUntil([this] { return FDevice.StopRequested(); }, kQueueFullRetryMs);
      continue;
    }
    // Any other refusal: the writer is gone, and the packet will never reach
    // the line.
    if (!queued) return Fail(PortLost(queued.Cause));
    // From now on the board owes the acknowledgements this packet brings;
    // after the last one, the final acknowledgement among them.
    FAcksOwed = AcksOwed(sent + length, total);
    if (sent + length == total) BeginFinalReplies();
    FStep = kStepWaiting;
    const serial::TDrainStatus drain = FDevice.WaitUntilDrained();
    if (DrainFailed(drain)) return false;
    // A stop gives up the rest of the packet in the writer: not counted.
    if (drain.Kind == serial::TDrainResult::Stopped) break;
    sent += length;
    if (sent % kProgressStepBytes == 0) Report(sent, total);
  }
  if (FDevice.StopRequested()) {
    FFailure = {TFailureKind::Stopped};
    return true;
  }
  Report(total, total);
  return true;
}

}  // namespace lcdpic::protocol
