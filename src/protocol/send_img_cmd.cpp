#include "protocol/send_img_cmd.h"

#include <algorithm>

#include "pictures/file_info.h"
#include "platform/last_error.h"
#include "platform/process_messages.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_device.h"
#include "protocol/wire.h"

namespace lcdpic::protocol {

namespace {

// The writer takes blocks of at most this many bytes.
constexpr std::int32_t kMaxBlock = 0xFFFF;

}  // namespace

TSendImgCmd::TSendImgCmd(serial::TCommDevice& Device) : TCmdBase(Device) {
  FFrame = NewFrame(kCmdPictureHeader, kPictureHeaderLength);
}

void TSendImgCmd::DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                            std::uint16_t BufferLength) {
  TCmdBase::DoReceive(Sender, Buffer, BufferLength);
  if (BufferLength == 0) return;
  switch (FReply[0]) {
    case kAck77:
      FStep = kStepAck77;
      break;
    case kAck88:
      FStep = kStepAck88;
      break;
    case kAck99:
      FStep = kStepAck99;
      break;
    default:
      break;
  }
}

bool TSendImgCmd::Acked() const {
  return FStep == kStepAck77 || FStep == kStepAck88 || FStep == kStepAck99;
}

// Only a reply handled during this wait ends it: the caller set FStep to
// kStepWaiting just before, over any earlier acknowledgement.
TSendImgCmd::TAckResult TSendImgCmd::WaitForAck() {
  const std::uint32_t start = platform::GetTickCount();
  std::uint32_t now = start;
  while (platform::TickDiff(now, start) <= kAckTimeoutMs && !Acked()) {
    platform::Sleep(kAckPollMs);
    now = platform::GetTickCount();
    platform::ProcessMessages();
  }
  return platform::TickDiff(now, start) > kAckTimeoutMs ? TAckResult::TimedOut : TAckResult::Acked;
}

void TSendImgCmd::Report(std::int32_t Sent, std::int32_t Total) {
  if (FOnProgress) FOnProgress(FFileInfo->FNode, Sent, Total);
}

bool TSendImgCmd::Execute() {
  FStep = kStepHeader;
  if (FFileInfo == nullptr) return false;
  // A packet size below 1 would never advance; the writer's blocks are
  // 16-bit counted.
  if (FSendLen < 1) return false;
  const std::int32_t packet = std::min(FSendLen, kMaxBlock);

  FFrame[kHeaderNumberIndex] = FImgIndex;
  WriteLe16(FFrame, kHeaderWidthIndex, FFileInfo->FWidth);
  WriteLe16(FFrame, kHeaderHeightIndex, FFileInfo->FHeight);
  FStep = kStepHeader;
  if (!TCmdBase::Execute()) return false;

  const std::vector<std::uint8_t>& payload = FFileInfo->FPayload;
  const auto total = static_cast<std::int32_t>(payload.size());
  std::int32_t sent = 0;
  serial::TComm* comm = FDevice.GetComm();

  while (sent <= total && !FDevice.FStopFlag) {
    FStep = kStepWaiting;
    if (FWaitBack && (sent % kAckBlockBytes == 0 || sent == total)) {
      if (WaitForAck() == TAckResult::TimedOut) return false;
      if (FDevice.FStopFlag) break;
    }
    if (sent == total) break;

    const std::int32_t length = std::min(total - sent, packet);
    // A stale 1816 left by an earlier refusal must not make a refusal for
    // another reason (no writer at all) look like a full queue.
    platform::SetLastError(platform::kErrorSuccess);
    if (!comm->WriteBlock(payload.data() + sent, static_cast<std::uint16_t>(length))) {
      if (platform::GetLastError() == platform::kErrorNotEnoughQuota) {
        platform::Sleep(kAckPollMs);
        continue;
      }
      // The writer is gone: the packet will never reach the line.
      return false;
    }
    if (!WaitUntilDrained()) return false;
    sent += length;
    if (sent % kProgressStepBytes == 0) Report(sent, total);
  }
  if (!FDevice.FStopFlag) Report(total, total);
  return true;
}

}  // namespace lcdpic::protocol
