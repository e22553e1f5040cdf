// TComm: one serial port, its line settings and timeouts as properties, and
// the reader and writer threads that run while it is open.
//
// Thread contract
// - The window's thread (the thread that constructs the component) runs the
//   constructor, destructor, OpenComm, CloseComm, the setters, WriteBlock,
//   AbortWrite and the notice handler; every event is raised on it, from
//   platform::ProcessMessages() or NotifyTarget().Dispatch().
// - The reader thread reads the port and posts UM_RECEIVE_DATA (the block
//   moves with the notice), UM_RECEIVE_ERROR, UM_MODEM_STATE and
//   UM_REQUEST_HANGUP to the notification target.
// - The writer thread takes UM_WRITE_BLOCK / UM_ABORT_WRITE from its own
//   queue, writes, and posts UM_SEND_EMPTY and UM_REQUEST_HANGUP.
// - Shared between them: FSendEmpty (cleared by WriteBlock, set by the
//   writer, OpenComm and CloseComm; read by callers that pace writes), the
//   abort event (set by AbortWrite, reset by the writer), the port's count
//   of bytes written (atomic, read by BytesWritten), and the blocks whose
//   ownership moves with each message. Nothing else.
#pragma once

#include <atomic>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core_affinity.h"
#include "platform/message.h"
#include "platform/notify_target.h"
#include "platform/os_error.h"
#include "platform/status.h"

namespace lcdpic::platform {
class Event;
class SerialDevice;
}  // namespace lcdpic::platform

namespace lcdpic::serial {

class TComm;
class TReadThread;
class TWriteThread;

enum class TDtrControl : std::uint8_t { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl : std::uint8_t { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };
enum class TByteSize : std::uint8_t { _5, _6, _7, _8 };
enum class TParity : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TStopBits : std::uint8_t { _1, _1_5, _2 };

// Notices posted by the threads to the component's notification target.
inline constexpr std::uint32_t UM_RECEIVE_DATA = platform::kWmUser + 1;
inline constexpr std::uint32_t UM_RECEIVE_ERROR = platform::kWmUser + 2;
inline constexpr std::uint32_t UM_REQUEST_HANGUP = platform::kWmUser + 3;
inline constexpr std::uint32_t UM_MODEM_STATE = platform::kWmUser + 4;
inline constexpr std::uint32_t UM_SEND_EMPTY = platform::kWmUser + 5;

// Requests in the writer's thread queue.
inline constexpr std::uint32_t UM_WRITE_BLOCK = platform::kWmUser + 1;
inline constexpr std::uint32_t UM_ABORT_WRITE = platform::kWmUser + 2;

// Why OpenComm failed. The port stays closed, with everything the open took
// released, except for AlreadyOpen, which leaves the open port as it was.
enum class TOpenError : std::uint8_t {
  None,
  AlreadyOpen,    // the component has the port open already
  CannotOpen,     // the device would not open (missing, forbidden, busy, ...)
  NotCharDevice,  // it opened but is no serial line
  NoBuffers,      // the driver refused the queue sizes
  NoEvent,        // the close or abort event could not be made
  NoReader,       // the reader thread could not be made
  NoWriter,       // the writer thread could not be made
  BadSettings,    // the device refused the line settings
};
using TOpenStatus = platform::TStatus<TOpenError>;

// The component's own words for an open failure, as its callers have always
// shown them ("端口打开失败!"); empty for None.
const char* OpenErrorText(TOpenError error);

// Why WriteBlock did not queue a block; nothing was queued then.
enum class TWriteRefusal : std::uint8_t {
  None,
  NoWriter,        // the port is closed
  NothingToWrite,  // a block of 0 bytes
  QueueFull,       // the writer's queue is full: retry the same block
  NotTaken,        // the writer takes no more (it ended); the cause says why
};
using TWriteStatus = platform::TStatus<TWriteRefusal>;

// Modem event values of OnModemStateChange.
inline constexpr std::uint32_t kModemCarrierDetect = 8;
inline constexpr std::uint32_t kModemRing = 4;

using TReceiveDataEvent =
    std::function<void(TComm* Sender, const std::uint8_t* Buffer, std::uint16_t BufferLength)>;
using TReceiveErrorEvent = std::function<void(TComm* Sender, std::uint32_t EventMask)>;
using TModemStateChangeEvent = std::function<void(TComm* Sender, std::uint32_t ModemEvent)>;
using TNotifyEvent = std::function<void(TComm* Sender)>;
using TSendDataEmptyEvent = std::function<void(TComm* Sender)>;

class TComm {
 public:
  TComm();
  // Closes the port if the owner left it open: the threads must not outlive
  // the notification target they post to.
  ~TComm();
  TComm(const TComm&) = delete;
  TComm& operator=(const TComm&) = delete;

  // Opens CommName, configures it and starts both threads. On failure the
  // status says which step failed and carries the system's error at the
  // failing call (none for AlreadyOpen).
  TOpenStatus OpenComm();
  // The rate the open line runs at, read back from the device; it differs
  // from BaudRate() when the device cannot run at that rate. 0 while closed.
  std::uint32_t LineBaudRate() const { return FLineBaudRate; }
  // Stops both threads (signal, join) and closes the port. Every blocking
  // call of both threads also waits on the close event, so the joins last
  // one pass of a thread's loop, not longer. What the output queue still
  // holds is first given the time it needs at the line's rate plus
  // kOutputLeaveMarginMs to leave, so that a byte written counts as a byte
  // on the line; only after a stop (AbortWrite, until the next WriteBlock)
  // or on a lost line is it thrown away at once, as is what is left when
  // that time runs out.
  void CloseComm();

  // Queues a copy of Length bytes for the writer. Refused, with nothing
  // else done, when there is no writer or Length is 0; refused when the
  // post failed (QueueFull: retry the same block; NotTaken: the writer is
  // gone, the post's reason in the cause): the copy is then released and
  // SendEmpty() is true again, so a caller that waits for it does not wait
  // forever.
  TWriteStatus WriteBlock(const std::uint8_t* Data, std::uint16_t Length);
  // Queues a stop request for the writer, and makes a writer that is waiting
  // for room on the line give up the rest of its block at once; does
  // nothing without a writer. The output queue is then thrown away when
  // the port closes, unless another block is written first.
  void AbortWrite();

  // Bytes written but still waiting in the port's output queue; 0 while
  // closed or when the device will not say.
  std::uint32_t OutputQueued() const;
  // Once OutputQueued() is 0: waits the few character times until the last
  // of them has left the transmitter. False while closed or when the
  // device failed, *why then telling the system's reason.
  bool FinishOutput(platform::OsError* why);

  // False when the device refused the settings (*error says why) or runs at
  // another rate than BaudRate() (*error untouched).
  bool ApplyLineSettings(platform::OsError* error = nullptr);
  void ApplyTimeouts();

  // Non-zero while the port is open.
  std::uint32_t ComHandle() const;

  // Bytes the line has accepted since the port was opened; 0 while closed.
  std::uint64_t BytesWritten() const;

  // True once a thread of the open port has reported the line gone (hang-up
  // notice handled); false again after the next OpenComm.
  bool LineLost() const { return FLineLost; }
  // Why the line was lost: the failure the first hang-up notice carried
  // (the read's or the write's error), empty when none said why. Kept after
  // the port is closed, until the next OpenComm.
  const platform::OsError& LineError() const { return FLineError; }
  // The other end is gone at this moment, whether or not a thread has
  // reported it yet; false while closed.
  bool LineHungUp() const;

  // Properties. Setters store and re-apply to an open port only when the
  // value changes; CommName and Parity are plain stores.
  const std::string& CommName() const { return FCommName; }
  void SetCommName(std::string Value) { FCommName = std::move(Value); }
  std::uint32_t BaudRate() const { return FBaudRate; }
  void SetBaudRate(std::uint32_t Value);
  bool ParityCheck() const { return FParityCheck; }
  void SetParityCheck(bool Value);
  bool Outx_CtsFlow() const { return FOutx_CtsFlow; }
  void SetOutx_CtsFlow(bool Value);
  bool Outx_DsrFlow() const { return FOutx_DsrFlow; }
  void SetOutx_DsrFlow(bool Value);
  TDtrControl DtrControl() const { return FDtrControl; }
  void SetDtrControl(TDtrControl Value);
  bool DsrSensitivity() const { return FDsrSensitivity; }
  void SetDsrSensitivity(bool Value);
  bool TxContinueOnXoff() const { return FTxContinueOnXoff; }
  void SetTxContinueOnXoff(bool Value);
  bool Outx_XonXoffFlow() const { return FOutx_XonXoffFlow; }
  void SetOutx_XonXoffFlow(bool Value);
  bool Inx_XonXoffFlow() const { return FInx_XonXoffFlow; }
  void SetInx_XonXoffFlow(bool Value);
  bool ReplaceWhenParityError() const { return FReplaceWhenParityError; }
  void SetReplaceWhenParityError(bool Value);
  bool IgnoreNullChar() const { return FIgnoreNullChar; }
  void SetIgnoreNullChar(bool Value);
  TRtsControl RtsControl() const { return FRtsControl; }
  void SetRtsControl(TRtsControl Value);
  std::uint16_t XonLimit() const { return FXonLimit; }
  void SetXonLimit(std::uint16_t Value);
  std::uint16_t XoffLimit() const { return FXoffLimit; }
  void SetXoffLimit(std::uint16_t Value);
  TByteSize ByteSize() const { return FByteSize; }
  void SetByteSize(TByteSize Value);
  TParity Parity() const { return FParity; }
  void SetParity(TParity Value) { FParity = Value; }
  TStopBits StopBits() const { return FStopBits; }
  void SetStopBits(TStopBits Value);
  char XonChar() const { return FXonChar; }
  void SetXonChar(char Value);
  char XoffChar() const { return FXoffChar; }
  void SetXoffChar(char Value);
  char ReplacedChar() const { return FReplacedChar; }
  void SetReplacedChar(char Value);
  std::uint32_t ReadIntervalTimeout() const { return FReadIntervalTimeout; }
  void SetReadIntervalTimeout(std::uint32_t Value);
  std::uint32_t ReadTotalTimeoutMultiplier() const { return FReadTotalTimeoutMultiplier; }
  void SetReadTotalTimeoutMultiplier(std::uint32_t Value);
  std::uint32_t ReadTotalTimeoutConstant() const { return FReadTotalTimeoutConstant; }
  void SetReadTotalTimeoutConstant(std::uint32_t Value);
  std::uint32_t WriteTotalTimeoutMultiplier() const { return FWriteTotalTimeoutMultiplier; }
  void SetWriteTotalTimeoutMultiplier(std::uint32_t Value);
  std::uint32_t WriteTotalTimeoutConstant() const { return FWriteTotalTimeoutConstant; }
  void SetWriteTotalTimeoutConstant(std::uint32_t Value);

  // The notification target; a window's event loop may watch its Fd() and
  // call Dispatch().
  platform::NotifyTarget& NotifyWnd() { return *FNotifyWnd; }

  // The running threads (null while closed). A thread that ended on a
  // failure stays here, Finished(), until CloseComm.
  TReadThread* ReadThread() const { return FReadThread.get(); }
  TWriteThread* WriteThread() const { return FWriteThread.get(); }

  // Keeps the running threads on these cores (see platform/core_affinity.h);
  // nothing while closed. Threads opened later take their opener's cores.
  void SetThreadCores(const platform::CoreMask& mask);

  // Capacity of the writer's request queue for the next OpenComm.
  void SetWriteQueueCapacity(std::size_t capacity) { FWriteQueueCapacity = capacity; }

  // True when the writer has no unwritten block; any thread.
  bool SendEmpty() const { return FSendEmpty.load(); }

  TReceiveDataEvent OnReceiveData;
  TNotifyEvent OnRequestHangup;
  TReceiveErrorEvent OnReceiveError;
  TModemStateChangeEvent OnModemStateChange;
  TSendDataEmptyEvent OnSendDataEmpty;

 private:
  void HandleNotice(platform::Message& notice);
  void SetLine(bool changed);
  void SetTimeout(bool changed);
  void StopReader();
  void StopWriter();
  bool DiscardsOutput() const { return FDiscardOutput || FLineLost; }
  bool LetOutputLeave();
  TOpenStatus StartThreads();
  void ReadBackLineRate();

  // Cleared by WriteBlock, set by the writer, OpenComm and CloseComm.
  std::atomic<bool> FSendEmpty{true};
  // Held while a block is queued with the flag cleared, and while the writer
  // finds its queue empty and sets the flag: without it the writer could set
  // the flag just after a block was queued, and a drain wait would end with
  // the block unwritten.
  std::mutex FSendEmptyLock;

  std::unique_ptr<TReadThread> FReadThread;
  std::unique_ptr<TWriteThread> FWriteThread;
  std::unique_ptr<platform::SerialDevice> FPortHandle;
  std::unique_ptr<platform::Event> FCloseEvent;
  std::unique_ptr<platform::Event> FAbortEvent;
  std::unique_ptr<platform::NotifyTarget> FNotifyWnd;
  bool FLineLost = false;
  bool FDiscardOutput = false;  // a stop came after the last block written
  platform::OsError FLineError;
  std::size_t FWriteQueueCapacity;
  std::uint32_t FLineBaudRate = 0;

  std::string FCommName = "COM2";
  std::uint32_t FBaudRate = 9600;
  bool FParityCheck = false;
  bool FOutx_CtsFlow = true;
  bool FOutx_DsrFlow = true;
  TDtrControl FDtrControl = TDtrControl::DtrEnable;
  bool FDsrSensitivity = false;
  bool FTxContinueOnXoff = true;
  bool FOutx_XonXoffFlow = false;
  bool FInx_XonXoffFlow = false;
  bool FReplaceWhenParityError = false;
  bool FIgnoreNullChar = false;
  TRtsControl FRtsControl = TRtsControl::RtsEnable;
  std::uint16_t FXonLimit = 10;
  std::uint16_t FXoffLimit = 10;
  TByteSize FByteSize = TByteSize::_8;
  TParity FParity = TParity::None;
  TStopBits FStopBits = TStopBits::_1;
  char FXonChar = 17;
  char FXoffChar = 19;
  char FReplacedChar = 0;
  std::uint32_t FReadIntervalTimeout = 10;
  std::uint32_t FReadTotalTimeoutMultiplier = 0;
  std::uint32_t FReadTotalTimeoutConstant = 0;
  std::uint32_t FWriteTotalTimeoutMultiplier = 0;
  std::uint32_t FWriteTotalTimeoutConstant = 0;
};

}  // namespace lcdpic::serial
