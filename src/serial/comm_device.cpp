#include "serial/comm_device.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/process_messages.h"
#include "platform/serial_device.h"
#include "platform/ticks.h"
#include "platform/wait_until.h"
#include "serial/comm_threads.h"
#include "serial/device_path.h"

namespace lcdpic::serial {
namespace {

// How often a hang-up notice looks whether the thread that sent it has
// ended.
constexpr std::uint32_t kHangupSettlePollMs = 2;

// How often the wait for the output to leave looks at the output queue.
constexpr std::uint32_t kOutputLeavePollMs = 2;

}  // namespace

TCommDevice::TCommDevice(std::string Name, bool CloseOnReply)
    : FPortName(Name), FOpenName(std::move(Name)), FCloseOnReply(CloseOnReply) {}

TCommDevice::~TCommDevice() {
  if (FComm) {
    ClosePort();
    FComm.reset();
  }
}

TComm* TCommDevice::GetComm() {
  if (!FComm) {
    FComm = std::make_unique<TComm>();
    FComm->OnReceiveData = [this](TComm* Sender, const std::uint8_t* Buffer,
                                  std::uint16_t BufferLength) {
      CommReceiveData(Sender, Buffer, BufferLength);
    };
    FComm->OnReceiveError = [this](TComm* Sender, std::uint32_t EventMask) {
      CommReceiveError(Sender, EventMask);
    };
    FComm->OnRequestHangup = [this](TComm* Sender) { CommRequestHangup(Sender); };
  }
  FComm->SetBaudRate(static_cast<std::uint32_t>(FBaudRate));
  return FComm.get();
}

// The board's line profile: 8N1, XON/XOFF both ways, no hardware handshake,
// DTR and RTS on, a read ends 20 ms after the last byte, no write timeout.
// The order matters: each setter re-applies to an open port.
void TCommDevice::ApplyDeviceSettings(TComm& comm, const std::string& name) {
  comm.SetCommName(name);
  if (comm.BaudRate() == 0) {
    comm.SetBaudRate(9600);  // replaced by FBaudRate as the port opens
  }
  comm.SetParityCheck(false);
  comm.SetOutx_CtsFlow(false);
  comm.SetOutx_DsrFlow(false);
  comm.SetDtrControl(TDtrControl::DtrEnable);
  comm.SetDsrSensitivity(false);
  comm.SetTxContinueOnXoff(true);
  comm.SetInx_XonXoffFlow(true);
  comm.SetReplaceWhenParityError(false);
  comm.SetIgnoreNullChar(false);
  comm.SetRtsControl(TRtsControl::RtsEnable);
  comm.SetXonLimit(kBoardXonXoffLimit);
  comm.SetOutx_XonXoffFlow(true);
  comm.SetXoffLimit(kBoardXonXoffLimit);
  comm.SetByteSize(TByteSize::_8);
  comm.SetParity(TParity::None);
  comm.SetStopBits(TStopBits::_1);
  comm.SetXonChar(static_cast<char>(kXon));
  comm.SetXoffChar(static_cast<char>(kXoff));
  comm.SetReplacedChar(0);
  comm.SetReadIntervalTimeout(kBoardReadIntervalMs);
  comm.SetReadTotalTimeoutMultiplier(0);
  comm.SetReadTotalTimeoutConstant(0);
  comm.SetWriteTotalTimeoutMultiplier(0);
  comm.SetWriteTotalTimeoutConstant(0);
}

bool TCommDevice::OpenPort(const std::string& Name) {
  if (FPortState == TPortState::Open) {
    return true;
  }
  if (!Name.empty()) {
    FOpenName = Name;
  }
  ApplyDeviceSettings(*GetComm(), FOpenName);
  TComm& comm = *GetComm();
  const TOpenStatus opened = comm.OpenComm();
  if (!opened) {
    FPortState = TPortState::OpenFailed;
    FLastOpen = DescribeOpenFailure(opened, DevicePath(FOpenName));
    return false;
  }
  FPortState = TPortState::Open;
  FPortLost = false;
  FLastOpen = TOpenReport{};
  FLastOpen.Path = DevicePath(FOpenName);
  FLastOpen.RequestedRate = comm.BaudRate();
  FLastOpen.RateInUse = comm.LineBaudRate();
  return true;
}

void TCommDevice::ClosePort() {
  FPortState = TPortState::Closed;
  GetComm()->CloseComm();
}

bool TCommDevice::WriterAlive() {
  TComm* comm = GetComm();
  const TWriteThread* writer = comm->WriteThread();
  return writer != nullptr && !writer->Finished() && !comm->LineLost();
}

bool TCommDevice::LineWentAway() {
  if (WriterAlive() && !GetComm()->LineHungUp()) return false;
  // The threads' hang-up notice closes the port and reports it.
  (void)platform::WaitUntil([this] { return FPortState != TPortState::Open; }, FHangupSettleMs);
  return true;
}

const platform::OsError& TCommDevice::LineError() { return GetComm()->LineError(); }

// The writer is gone: its hang-up notice, which says why, is handled first
// (as LineWentAway waits for it) when the line went away.
platform::OsError TCommDevice::LostLineError() {
  (void)LineWentAway();
  return LineError();
}

bool TCommDevice::LineLost() { return FPortLost || FPortState != TPortState::Open || LineWentAway(); }

// Woken by the writer's idle notice, a reply or the hang-up notice; a line
// that takes bytes, however slowly, is waited for, one that takes none for
// FStallLimitMs is not.
TDrainStatus TCommDevice::WaitUntilDrained() {
  TComm* comm = GetComm();
  std::uint64_t written = comm->BytesWritten();
  std::uint32_t progress_at = platform::GetTickCount();
  for (;;) {
    const std::uint32_t quiet = platform::TickDiff(platform::GetTickCount(), progress_at);
    if (quiet < FStallLimitMs) {
      (void)platform::WaitUntil(
          [&] { return GetComm()->SendEmpty() || FStopFlag || !WriterAlive(); },
          FStallLimitMs - quiet);
    }
    comm = GetComm();
    // A stop first: the writer gives up its block and reports itself idle,
    // which is no sign that the block went out.
    if (FStopFlag) return TDrainResult::Stopped;
    // A writer that ended leaves the flag true with its blocks unwritten.
    if (!WriterAlive()) return {TDrainResult::WriterGone, LostLineError()};
    if (comm->SendEmpty()) return {};
    if (comm->BytesWritten() == written) return TDrainResult::Stalled;
    written = comm->BytesWritten();
    progress_at = platform::GetTickCount();
  }
}

TDrainStatus TCommDevice::WaitUntilOutputLeft() {
  FLastUnsent = GetComm()->OutputQueued();
  FLastLeaveLimitMs = LineTimeMs(FLastUnsent, GetComm()->LineBaudRate()) + kOutputLeaveMarginMs;
  const std::uint32_t started = platform::GetTickCount();
  for (;;) {
    // The queue gives no notice as it empties: it is looked at every step.
    (void)platform::WaitUntil([this] { return FStopFlag || !WriterAlive(); }, kOutputLeavePollMs);
    if (FStopFlag) return TDrainResult::Stopped;
    if (!WriterAlive()) return {TDrainResult::WriterGone, LostLineError()};
    FLastUnsent = GetComm()->OutputQueued();
    if (FLastUnsent == 0) break;
    if (platform::TickDiff(platform::GetTickCount(), started) >= FLastLeaveLimitMs) {
      return TDrainResult::NotLeft;
    }
  }
  if (platform::OsError failed; !GetComm()->FinishOutput(&failed)) {
    if (LineWentAway()) return {TDrainResult::WriterGone, LineError()};
    return {TDrainResult::NotLeft, failed};
  }
  return {};
}

// The operator's pause after each piece; a stop cuts it short.
void TCommDevice::Pause(std::int32_t ms) {
  if (ms > 0) (void)platform::WaitUntil([this] { return FStopFlag; }, static_cast<std::uint32_t>(ms));
}

void TCommDevice::SetImmediateReplies(bool On) {
  GetComm()->SetReadIntervalTimeout(On ? platform::kReadIntervalImmediate : kBoardReadIntervalMs);
}

bool TCommDevice::SendBytes(const std::vector<std::uint8_t>& Bytes, std::int32_t Count) {
  if (GetComm()->ComHandle() == 0 && !OpenPort(std::string(FOpenName))) {
    return false;
  }
  FStopFlag = false;
  FLastDrain = {};
  const auto available = static_cast<std::int64_t>(Bytes.size());
  std::int64_t remaining = std::clamp<std::int64_t>(Count, 0, available);
  std::size_t offset = 0;
  while (remaining > 0 && !FStopFlag) {
    // A writer that ended with the line is not posted to: its refusal would
    // only say that the writer has ended, where the line's error says why.
    if (!WriterAlive()) {
      FLastDrain = {TDrainResult::WriterGone, LostLineError()};
      break;
    }
    const auto piece = static_cast<std::uint16_t>(std::min<std::int64_t>(remaining, kSendPieceSize));
    if (const TWriteStatus queued = GetComm()->WriteBlock(Bytes.data() + offset, piece); !queued) {
      if (queued.Kind == TWriteRefusal::QueueFull) {
        Pause(FSendDelay);
        continue;
      }
      // The piece never reaches the line: it is not counted, and nothing
      // after it may go either. A writer that ended with its line refused
      // it for that reason, which the line's error tells.
      const platform::OsError line = LostLineError();
      FLastDrain = {TDrainResult::Refused, line ? line : queued.Cause};
      break;
    }
    offset += piece;
    remaining -= piece;
    // A stuck line or a lost writer ends the write here; the caller finds
    // the writer not drained and says why.
    FLastDrain = WaitUntilDrained();
    if (!FLastDrain) break;
    Pause(FSendDelay);
  }
  return true;
}

void TCommDevice::StopSending() {
  GetComm()->AbortWrite();
  FStopFlag = true;
}

void TCommDevice::SetModemHandler(TModemStateChangeEvent Handler) {
  GetComm()->OnModemStateChange = std::move(Handler);
}

void TCommDevice::CommReceiveData(TComm* /*Sender*/, const std::uint8_t* Buffer,
                                  std::uint16_t BufferLength) {
  // A copy: the handler may replace or clear OnReply while it runs.
  if (const TReceiveDataEvent reply = OnReply) {
    reply(GetComm(), Buffer, BufferLength);
  }
  if (FCloseOnReply) {
    ClosePort();
  }
}

namespace {

// Both threads post the hang-up notice before they end on a failure. A
// notice left over from an earlier open finds threads that keep running and
// is ignored; a fresh one finds them ending within moments.
bool ThreadsEnding(TComm& comm, std::uint32_t settleMs) {
  const std::uint32_t started = platform::GetTickCount();
  for (;;) {
    const bool ended = (comm.ReadThread() != nullptr && comm.ReadThread()->Finished()) ||
                       (comm.WriteThread() != nullptr && comm.WriteThread()->Finished());
    if (ended) return true;
    if (platform::TickDiff(platform::GetTickCount(), started) >= settleMs) return false;
    platform::Sleep(kHangupSettlePollMs);
  }
}

}  // namespace

void TCommDevice::CommRequestHangup(TComm* /*Sender*/) {
  if (FPortState != TPortState::Open || !ThreadsEnding(*GetComm(), FHangupSettleMs)) {
    return;
  }
  ClosePort();
  FPortLost = true;
  if (const std::function<void()> lost = OnPortLost) {
    lost();
  }
}

void TCommDevice::CommReceiveError(TComm* /*Sender*/, std::uint32_t EventMask) {
  if (const std::function<void(std::uint32_t)> lineError = OnLineError) lineError(EventMask);
}

std::string ReceiveErrorText(std::uint32_t errors) {
  struct Named {
    std::uint32_t bit;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {platform::kCeFrame, "framing error"},
      {platform::kCeRxParity, "parity error"},
      {platform::kCeOverrun, "overrun"},
      {platform::kCeRxOver, "input buffer overflow"},
      {platform::kCeBreak, "break"},
  };
  std::string names;
  std::uint32_t unnamed = errors;
  for (const Named& entry : kNames) {
    if ((errors & entry.bit) == 0) continue;
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
    unnamed &= ~entry.bit;
  }
  if (unnamed != 0) {
    char other[32];
    std::snprintf(other, sizeof other, "line error 0x%X", static_cast<unsigned>(unnamed));
    names += (names.empty() ? "" : ", ") + std::string(other);
  }
  return names.empty() ? std::string(kReceiveErrorText)
                       : std::string(kReceiveErrorText) + " (" + names + ")";
}

}  // namespace lcdpic::serial
