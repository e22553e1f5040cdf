/*
 * Owns one serial port together with a reader thread and a writer thread, and turns the messages
 * those threads post to a notification target into the OnReceiveData, OnReceiveError,
 * OnRequestHangup, OnModemStateChange and OnSendDataEmpty callbacks. OpenComm opens and configures
 * the device and then starts both threads; CloseComm stops the reader, then the writer, lets
 * queued output leave or purges it, and releases everything. Writes reach the writer only as
 * posted copies. The FSendEmpty flag and its lock are shared with the writer to mark whether
 * output is pending. Line and timeout setters store their value and push it to the port only when
 * it changed and the port is open.
 */
#include "serial/comm.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/event.h"
#include "platform/last_error.h"
#include "platform/serial_device.h"
#include "platform/thread_queue.h"
#include "platform/ticks.h"
#include "serial/comm_threads.h"
#include "serial/device_path.h"
#include "serial/line_profile.h"
#include "serial/port_list.h"

namespace lcdpic::serial {
namespace {

using platform::CommState;
using platform::CommTimeouts;

// Driver queue sizes requested at open.
constexpr std::uint32_t kInputQueueSize = 2048;
constexpr std::uint32_t kOutputQueueSize = 1024;

// How often a close looks whether the output queue has emptied.
constexpr std::uint32_t kOutputPollMs = 2;

// Maps the DTR setting to its platform flag bits; a value outside the enumerators falls back to
// disabled.
std::uint32_t DtrBits(TDtrControl value) {
  switch (value) {
    case TDtrControl::DtrEnable:
      return platform::kDcbDtrControlEnable;
    case TDtrControl::DtrDisable:
      return platform::kDcbDtrControlDisable;
    case TDtrControl::DtrHandshake:
      return platform::kDcbDtrControlHandshake;
  }
  return platform::kDcbDtrControlDisable;
}

// Maps the RTS setting to its platform flag bits; transmission-available becomes the toggle mode,
// and any other value falls back to disabled.
std::uint32_t RtsBits(TRtsControl value) {
  switch (value) {
    case TRtsControl::RtsEnable:
      return platform::kDcbRtsControlEnable;
    case TRtsControl::RtsDisable:
      return platform::kDcbRtsControlDisable;
    case TRtsControl::RtsHandshake:
      return platform::kDcbRtsControlHandshake;
    case TRtsControl::RtsTransmissionAvailable:
      return platform::kDcbRtsControlToggle;
  }
  return platform::kDcbRtsControlDisable;
}

std::uint32_t FlagIf(bool on, std::uint32_t bit) { return on ? bit : 0; }

}  // namespace

// The notification target is made first because both threads are given its handle at open. A
// failure throws, so no TComm exists without one.
TComm::TComm() : FWriteQueueCapacity(platform::kDefaultQueueCapacity) {
  FNotifyWnd = platform::NotifyTarget::Create(
      [this](platform::Message& notice) { HandleNotice(notice); });
  if (!FNotifyWnd) {
    throw std::runtime_error("TComm: the notification target cannot be made");
  }
}

// CloseComm returns at once when no port is open, so destroying a closed object does nothing more.
TComm::~TComm() { CloseComm(); }

std::uint32_t TComm::ComHandle() const { return FPortHandle ? FPortHandle->Handle() : 0; }

std::uint64_t TComm::BytesWritten() const { return FPortHandle ? FPortHandle->BytesWritten() : 0; }

// Gives the operator-facing text for each open failure; None, and any value outside the
// enumerators, give an empty string.
const char* OpenErrorText(TOpenError error) {
  switch (error) {
    case TOpenError::None:
      return "";
    case TOpenError::AlreadyOpen:
      return "端口已被打开!";
    case TOpenError::CannotOpen:
      return "端口打开失败!";
    case TOpenError::NotCharDevice:
      return "文件句柄不是通讯句柄!";
    case TOpenError::NoBuffers:
      return "不能够安装通讯缓存!";
    case TOpenError::NoEvent:
      return "不能产生事件!";
    case TOpenError::NoReader:
      return "不能产生读进程!";
    case TOpenError::NoWriter:
      return "不能产生写进程!";
    case TOpenError::BadSettings:
      return "不能设置端口参数!";
  }
  return "";
}

// Opens and configures the port, then starts the threads. The device is held in a local until its
// queues are set up, so each early return releases it. A second open while a port is held returns
// AlreadyOpen without touching that port.
TOpenStatus TComm::OpenComm() {
  if (FPortHandle) {
    return {TOpenError::AlreadyOpen};
  }
  TOpenStatus failed;
  // A virtual port whose emulator has ended could lead anywhere by now.
  if (!CheckVirtualPortAlive(DevicePath(FCommName), &failed.Cause)) {
    failed.Kind = TOpenError::CannotOpen;
    return failed;
  }
  auto port = platform::SerialDevice::Open(DevicePath(FCommName), &failed.Cause);
  if (!port) {
    failed.Kind = TOpenError::CannotOpen;
    return failed;
  }
  if (!port->IsCharacterDevice()) {
    return {TOpenError::NotCharDevice, port->NotTerminalError()};
  }
  if (!port->Setup(kInputQueueSize, kOutputQueueSize)) {
    return {TOpenError::NoBuffers, platform::LastOsError()};
  }
  FPortHandle = std::move(port);
  // Drops anything left pending in either direction. Nothing is queued now, so the send-empty flag
  // is set.
  FPortHandle->Purge(platform::kPurgeTxAbort | platform::kPurgeRxAbort | platform::kPurgeTxClear |
                     platform::kPurgeRxClear);
  FSendEmpty.store(true);
  ApplyTimeouts();
  // A line the device will not configure would carry garbage; a rate it
  // cannot run at is taken as the one it does run at, which LineBaudRate()
  // tells the operator.
  if (!ApplyLineSettings(&failed.Cause) && failed.Cause) {
    FPortHandle.reset();
    failed.Kind = TOpenError::BadSettings;
    return failed;
  }
  // Makes FLineBaudRate hold the rate the device actually runs at.
  ReadBackLineRate();
  return StartThreads();
}

// The events and both threads of a port just opened; on failure the port is
// closed again with everything taken released.
TOpenStatus TComm::StartThreads() {
  // Both events write their cause into the same status, so that status reports the last creation
  // that failed.
  TOpenStatus failed;
  FCloseEvent = platform::Event::Create(false, &failed.Cause);
  FAbortEvent = platform::Event::Create(false, &failed.Cause);
  if (!FCloseEvent || !FAbortEvent) {
    FCloseEvent.reset();
    FAbortEvent.reset();
    FPortHandle.reset();
    failed.Kind = TOpenError::NoEvent;
    return failed;
  }
  // Per-open line state is reset before any thread exists that could post a hangup.
  FLineLost = false;
  FLineError = {};
  FDiscardOutput = false;
  FReadThread = std::make_unique<TReadThread>(*FPortHandle, *FCloseEvent, FNotifyWnd->Handle());
  if (!FReadThread->Create()) {
    failed = {TOpenError::NoReader, platform::LastOsError()};
    FReadThread.reset();
    FCloseEvent.reset();
    FAbortEvent.reset();
    FPortHandle.reset();
    return failed;
  }
  FReadThread->SetPriority(platform::ThreadPriority::Highest);
  FWriteThread = std::make_unique<TWriteThread>(*FPortHandle, *FCloseEvent, *FAbortEvent,
                                                FNotifyWnd->Handle(), FSendEmpty, FSendEmptyLock);
  // When the writer cannot be made, the running reader is stopped and joined before the shared
  // events and the port it uses are released.
  if (!FWriteThread->Create()) {
    failed = {TOpenError::NoWriter, platform::LastOsError()};
    StopReader();
    FWriteThread.reset();
    FCloseEvent.reset();
    FAbortEvent.reset();
    FPortHandle.reset();
    return failed;
  }
  FWriteThread->SetPriority(platform::ThreadPriority::AboveNormal);
  FWriteThread->SetQueueCapacity(FWriteQueueCapacity);
  // Both threads are resumed only after both exist and have their priority and queue capacity.
  FReadThread->Resume();
  FWriteThread->Resume();
  return {};
}

// Threads are stopped before the port is touched, so nothing reads or writes it during the drain
// or purge. FLineBaudRate becomes 0 while closed.
void TComm::CloseComm() {
  if (!FPortHandle) {
    return;
  }
  StopReader();
  StopWriter();
  if (DiscardsOutput() || !LetOutputLeave()) {
    // Closing would otherwise wait for the system's own limit (30 s on
    // Linux) for bytes that are not going anywhere.
    (void)FPortHandle->Purge(platform::kPurgeTxAbort | platform::kPurgeTxClear);
  }
  FCloseEvent.reset();
  FAbortEvent.reset();
  FPortHandle.reset();
  FLineBaudRate = 0;
}

// Falls back to the requested rate when the device state cannot be read.
void TComm::ReadBackLineRate() {
  CommState actual;
  FLineBaudRate = FPortHandle->GetState(&actual) ? actual.BaudRate : FBaudRate;
}

// The close event and the receive purge together wake the reader out of any wait, so the join that
// follows returns.
void TComm::StopReader() {
  if (!FReadThread) {
    return;
  }
  FCloseEvent->Set();
  FPortHandle->Purge(platform::kPurgeRxAbort | platform::kPurgeRxClear);
  FReadThread.reset();  // joins: the reader's waits all include the close event
}

// After an abort, the transmit purge frees a writer blocked on the line. The flag is set so that
// no one keeps waiting for output from a writer that is gone.
void TComm::StopWriter() {
  if (!FWriteThread) {
    return;
  }
  FCloseEvent->Set();
  if (DiscardsOutput()) {
    FPortHandle->Purge(platform::kPurgeTxAbort | platform::kPurgeTxClear);
  }
  FSendEmpty.store(true);
  FWriteThread.reset();  // joins: the writer's waits all include the close event
}

// The threads are gone, so nothing is handled meanwhile; the wait is
// bounded by what the queue holds, which the driver keeps small.
bool TComm::LetOutputLeave() {
  // The limit is the line time of the bytes queued now, at the current rate, plus a margin. The
  // queue is polled every 2 ms. It gives false when the queue cannot be read or does not empty in
  // time, and true only once the device has also finished sending.
  std::uint32_t queued = 0;
  if (!FPortHandle->OutputQueued(&queued)) return false;
  const std::uint32_t limit = LineTimeMs(queued, FLineBaudRate) + kOutputLeaveMarginMs;
  const std::uint32_t started = platform::GetTickCount();
  while (queued > 0) {
    if (platform::TickDiff(platform::GetTickCount(), started) >= limit) return false;
    platform::Sleep(kOutputPollMs);
    if (!FPortHandle->OutputQueued(&queued)) return false;
  }
  return FPortHandle->FinishOutput();
}

// Returns 0 when the port is closed or the query fails.
std::uint32_t TComm::OutputQueued() const {
  std::uint32_t queued = 0;
  if (FPortHandle) (void)FPortHandle->OutputQueued(&queued);
  return queued;
}

// A closed port is reported as an invalid-handle error with the system's text for it; why must
// point somewhere.
bool TComm::FinishOutput(platform::OsError* why) {
  if (!FPortHandle) {
    const auto closed = platform::kErrorInvalidHandle;
    *why = {static_cast<int>(closed), "", platform::LastErrorText(closed)};
    return false;
  }
  if (FPortHandle->FinishOutput()) return true;
  *why = platform::LastOsError();
  return false;
}

// Refuses without a writer or with an empty block; otherwise posts a copy to the writer thread.
// The copy carries one extra zero byte after the data.
TWriteStatus TComm::WriteBlock(const std::uint8_t* Data, std::uint16_t Length) {
  if (!FWriteThread) {
    return {TWriteRefusal::NoWriter};
  }
  if (Length == 0) {
    return {TWriteRefusal::NothingToWrite};
  }
  platform::Block block(static_cast<std::size_t>(Length) + 1, 0);
  std::memcpy(block.data(), Data, Length);
  // The lock shared with the writer is held while the flag is cleared and the block posted, so
  // both steps happen under it together.
  const std::lock_guard<std::mutex> queueing(FSendEmptyLock);
  const bool was_empty = FSendEmpty.exchange(false);
  platform::OsError refusal =
      platform::TryPostThreadMessage(FWriteThread->Id(), UM_WRITE_BLOCK, Length, 0, std::move(block));
  if (!refusal) {
    // A block accepted after an abort is meant to go out, so a later close drains it instead of
    // purging it.
    FDiscardOutput = false;
    return {};
  }
  // The copy is gone with the failed post: give back the flag it cleared so
  // that nobody waits for a block the writer will never see.
  if (was_empty) {
    FSendEmpty.store(true);
  }
  // An out-of-quota refusal reports a full queue; any other refusal reports NotTaken. Both carry
  // the OS error.
  const bool full = static_cast<std::uint32_t>(refusal.number) == platform::kErrorNotEnoughQuota;
  return {full ? TWriteRefusal::QueueFull : TWriteRefusal::NotTaken, std::move(refusal)};
}

// Returns false while no port is open.
bool TComm::LineHungUp() const { return FPortHandle && FPortHandle->HungUp(); }

// Only threads that exist are moved; a refused core mask is ignored.
void TComm::SetThreadCores(const platform::CoreMask& mask) {
  if (FReadThread) (void)FReadThread->SetCores(mask);
  if (FWriteThread) (void)FWriteThread->SetCores(mask);
}

// Marks output as discarded so that StopWriter and CloseComm purge it rather than wait for it.
// Does nothing without a writer.
void TComm::AbortWrite() {
  if (FWriteThread) {
    FDiscardOutput = true;
    // The event first: a writer stuck on a full line never reaches the
    // request in its queue until the line takes the whole block.
    FAbortEvent->Set();
    (void)platform::PostThreadMessage(FWriteThread->Id(), UM_ABORT_WRITE, 0, 0);
  }
}

// Starts from the device's current state, so fields not set here keep the driver's values. Binary
// mode is always on. The byte size enumerator is offset by 5, so a value of 3 gives 8 data bits.
bool TComm::ApplyLineSettings(platform::OsError* error) {
  if (!FPortHandle) {
    return false;
  }
  CommState dcb;
  (void)FPortHandle->GetState(&dcb);
  dcb.BaudRate = FBaudRate;
  dcb.Flags = platform::kDcbBinary | FlagIf(FParityCheck, platform::kDcbParity) |
              FlagIf(FOutx_CtsFlow, platform::kDcbOutxCtsFlow) |
              FlagIf(FOutx_DsrFlow, platform::kDcbOutxDsrFlow) | DtrBits(FDtrControl) |
              FlagIf(FDsrSensitivity, platform::kDcbDsrSensitivity) |
              FlagIf(FTxContinueOnXoff, platform::kDcbTxContinueOnXoff) |
              FlagIf(FOutx_XonXoffFlow, platform::kDcbOutX) |
              FlagIf(FInx_XonXoffFlow, platform::kDcbInX) |
              FlagIf(FReplaceWhenParityError, platform::kDcbErrorChar) |
              FlagIf(FIgnoreNullChar, platform::kDcbNull) | RtsBits(FRtsControl);
  dcb.XonLim = FXonLimit;
  dcb.XoffLim = FXoffLimit;
  dcb.ByteSize = static_cast<std::uint8_t>(static_cast<std::uint8_t>(FByteSize) + 5);
  dcb.Parity = static_cast<std::uint8_t>(FParity);
  dcb.StopBits = static_cast<std::uint8_t>(FStopBits);
  dcb.XonChar = FXonChar;
  dcb.XoffChar = FXoffChar;
  dcb.ErrorChar = FReplacedChar;
  return FPortHandle->SetState(dcb, error);
}

// Starts from the current timeouts and overwrites all five with the stored fields; read and write
// failures are ignored.
void TComm::ApplyTimeouts() {
  if (!FPortHandle) {
    return;
  }
  CommTimeouts timeouts;
  (void)FPortHandle->GetTimeouts(&timeouts);
  timeouts.ReadIntervalTimeout = FReadIntervalTimeout;
  timeouts.ReadTotalTimeoutMultiplier = FReadTotalTimeoutMultiplier;
  timeouts.ReadTotalTimeoutConstant = FReadTotalTimeoutConstant;
  timeouts.WriteTotalTimeoutMultiplier = FWriteTotalTimeoutMultiplier;
  timeouts.WriteTotalTimeoutConstant = FWriteTotalTimeoutConstant;
  (void)FPortHandle->SetTimeouts(timeouts);
}

// Runs on the notification target for each message a thread posts. The data length is the low 16
// bits of wParam, and the bytes are the block posted with the message.
void TComm::HandleNotice(platform::Message& notice) {
  switch (notice.message) {
    case UM_RECEIVE_DATA:
      if (OnReceiveData) {
        const auto length = static_cast<std::uint16_t>(notice.wParam & 0xFFFF);
        OnReceiveData(this, notice.block.data(), length);
      }
      break;
    case UM_RECEIVE_ERROR:
      if (OnReceiveError) {
        OnReceiveError(this, static_cast<std::uint32_t>(notice.lParam));
      }
      break;
    case UM_REQUEST_HANGUP:
      FLineLost = true;
      // The first thread to fail says why; the other often only follows.
      if (!FLineError) {
        FLineError = notice.error;
      }
      if (OnRequestHangup) {
        OnRequestHangup(this);
      }
      break;
    case UM_MODEM_STATE:
      if (OnModemStateChange) {
        OnModemStateChange(this, static_cast<std::uint32_t>(notice.lParam));
      }
      break;
    case UM_SEND_EMPTY:
      if (OnSendDataEmpty) {
        OnSendDataEmpty(this);
      }
      break;
    default:
      break;
  }
}

// A line property changed: store happened in the caller; push it to an open
// port.
void TComm::SetLine(bool changed) {
  // Only a changed value on an open port is pushed. The apply result is ignored, but the rate is
  // read back, so FLineBaudRate shows what the device took.
  if (changed && FPortHandle) {
    (void)ApplyLineSettings();
    ReadBackLineRate();
  }
}

void TComm::SetTimeout(bool changed) {
  if (changed && FPortHandle) {
    ApplyTimeouts();
  }
}

namespace {

// Reports whether the value differed, so setters skip reconfiguring for an equal value.
template <typename T>
bool Store(T& field, T value) {
  if (field == value) {
    return false;
  }
  field = value;
  return true;
}

}  // namespace

// Each line setter goes through SetLine and each timeout setter through SetTimeout. Values set
// while closed are stored and applied by the next OpenComm.
void TComm::SetBaudRate(std::uint32_t Value) { SetLine(Store(FBaudRate, Value)); }
void TComm::SetParityCheck(bool Value) { SetLine(Store(FParityCheck, Value)); }
void TComm::SetOutx_CtsFlow(bool Value) { SetLine(Store(FOutx_CtsFlow, Value)); }
void TComm::SetOutx_DsrFlow(bool Value) { SetLine(Store(FOutx_DsrFlow, Value)); }
void TComm::SetDtrControl(TDtrControl Value) { SetLine(Store(FDtrControl, Value)); }
void TComm::SetDsrSensitivity(bool Value) { SetLine(Store(FDsrSensitivity, Value)); }
void TComm::SetTxContinueOnXoff(bool Value) { SetLine(Store(FTxContinueOnXoff, Value)); }
void TComm::SetOutx_XonXoffFlow(bool Value) { SetLine(Store(FOutx_XonXoffFlow, Value)); }
void TComm::SetInx_XonXoffFlow(bool Value) { SetLine(Store(FInx_XonXoffFlow, Value)); }
void TComm::SetReplaceWhenParityError(bool Value) { SetLine(Store(FReplaceWhenParityError, Value)); }
void TComm::SetIgnoreNullChar(bool Value) { SetLine(Store(FIgnoreNullChar, Value)); }
void TComm::SetRtsControl(TRtsControl Value) { SetLine(Store(FRtsControl, Value)); }
void TComm::SetXonLimit(std::uint16_t Value) { SetLine(Store(FXonLimit, Value)); }
void TComm::SetXoffLimit(std::uint16_t Value) { SetLine(Store(FXoffLimit, Value)); }
void TComm::SetByteSize(TByteSize Value) { SetLine(Store(FByteSize, Value)); }
void TComm::SetStopBits(TStopBits Value) { SetLine(Store(FStopBits, Value)); }
void TComm::SetXonChar(char Value) { SetLine(Store(FXonChar, Value)); }
void TComm::SetXoffChar(char Value) { SetLine(Store(FXoffChar, Value)); }
void TComm::SetReplacedChar(char Value) { SetLine(Store(FReplacedChar, Value)); }
void TComm::SetReadIntervalTimeout(std::uint32_t Value) { SetTimeout(Store(FReadIntervalTimeout, Value)); }
void TComm::SetReadTotalTimeoutMultiplier(std::uint32_t Value) {
  SetTimeout(Store(FReadTotalTimeoutMultiplier, Value));
}
void TComm::SetReadTotalTimeoutConstant(std::uint32_t Value) {
  SetTimeout(Store(FReadTotalTimeoutConstant, Value));
}
void TComm::SetWriteTotalTimeoutMultiplier(std::uint32_t Value) {
  SetTimeout(Store(FWriteTotalTimeoutMultiplier, Value));
}
void TComm::SetWriteTotalTimeoutConstant(std::uint32_t Value) {
  SetTimeout(Store(FWriteTotalTimeoutConstant, Value));
}

}  // namespace lcdpic::serial
