// Serial device I/O: the operations the serial component and its two threads
// perform on an open port. The line settings travel in CommState, a
// device-control block whose fields and flag bits are those the component
// composes; each backend maps it to its own system (termios here).
//
// Threads: the window's thread opens, configures, purges and closes the
// device; the reader thread calls ReadOrWaitEvent and ClearError, the writer
// thread Write and HangupWaitable. Close only after both threads have ended.
// Every call that can block also waits for the given close event and returns
// Closed once it is signalled.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/event.h"
#include "platform/os_error.h"
#include "platform/wait.h"

namespace lcdpic::platform {

// Flag bits of CommState::Flags.
inline constexpr std::uint32_t kDcbBinary = 0x1;
inline constexpr std::uint32_t kDcbParity = 0x2;
inline constexpr std::uint32_t kDcbOutxCtsFlow = 0x4;
inline constexpr std::uint32_t kDcbOutxDsrFlow = 0x8;
inline constexpr std::uint32_t kDcbDtrControlMask = 0x30;
inline constexpr std::uint32_t kDcbDtrControlDisable = 0x00;
inline constexpr std::uint32_t kDcbDtrControlEnable = 0x10;
inline constexpr std::uint32_t kDcbDtrControlHandshake = 0x20;
inline constexpr std::uint32_t kDcbDsrSensitivity = 0x40;
inline constexpr std::uint32_t kDcbTxContinueOnXoff = 0x80;
inline constexpr std::uint32_t kDcbOutX = 0x100;
inline constexpr std::uint32_t kDcbInX = 0x200;
inline constexpr std::uint32_t kDcbErrorChar = 0x400;
inline constexpr std::uint32_t kDcbNull = 0x800;
inline constexpr std::uint32_t kDcbRtsControlMask = 0x3000;
inline constexpr std::uint32_t kDcbRtsControlDisable = 0x0000;
inline constexpr std::uint32_t kDcbRtsControlEnable = 0x1000;
inline constexpr std::uint32_t kDcbRtsControlHandshake = 0x2000;
inline constexpr std::uint32_t kDcbRtsControlToggle = 0x3000;

// CommState::Parity and CommState::StopBits values.
inline constexpr std::uint8_t kNoParity = 0, kOddParity = 1, kEvenParity = 2, kMarkParity = 3,
                              kSpaceParity = 4;
inline constexpr std::uint8_t kOneStopBit = 0, kOne5StopBits = 1, kTwoStopBits = 2;

struct CommState {
  std::uint32_t BaudRate = 9600;
  std::uint32_t Flags = kDcbBinary;
  std::uint16_t XonLim = 0;
  std::uint16_t XoffLim = 0;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = kNoParity;
  std::uint8_t StopBits = kOneStopBit;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
};

// Read and write time limits in milliseconds. A read gathers bytes until
// its buffer is full or more than ReadIntervalTimeout passes after a byte (0:
// no interval limit; 0xFFFFFFFF with both totals 0: return what is there at
// once); the totals, when not 0, bound the whole read or write.
// ReadIntervalTimeout that, with both read totals 0, hands over each byte as
// soon as it arrives.
inline constexpr std::uint32_t kReadIntervalImmediate = 0xFFFFFFFFu;

struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;
};

// Purge flags.
inline constexpr std::uint32_t kPurgeTxAbort = 0x1;
inline constexpr std::uint32_t kPurgeRxAbort = 0x2;
inline constexpr std::uint32_t kPurgeTxClear = 0x4;
inline constexpr std::uint32_t kPurgeRxClear = 0x8;

// Comm event mask bits.
inline constexpr std::uint32_t kEvRlsd = 0x20;  // carrier detect changed
inline constexpr std::uint32_t kEvErr = 0x80;   // line error
inline constexpr std::uint32_t kEvRing = 0x100;

// Line error bits reported by ClearError.
inline constexpr std::uint32_t kCeRxOver = 0x1;
inline constexpr std::uint32_t kCeOverrun = 0x2;
inline constexpr std::uint32_t kCeRxParity = 0x4;
inline constexpr std::uint32_t kCeFrame = 0x8;
inline constexpr std::uint32_t kCeBreak = 0x10;

// How a read, a write or a wait ended.
enum class IoStatus : std::uint8_t {
  kDone,      // data read or written (count says how much), or an event seen
  Closed,    // the close event was signalled
  Hangup,    // the other end is gone (unplugged, pty master closed)
  kAborted,   // a write gave up on the abort event (the operator's stop)
  Failed,    // another failure; error says which
};

struct ReadResult {
  IoStatus status = IoStatus::Failed;
  std::size_t count = 0;      // bytes read (kDone); 0 when a total timeout ran out first
  std::uint32_t events = 0;   // comm events seen (kDone with count 0 and events != 0)
  OsError error;
};

struct WriteResult {
  IoStatus status = IoStatus::Failed;
  std::size_t count = 0;  // bytes written; less than asked when a total timeout ran out
  OsError error;
};

class SerialDevice {
 public:
  // Opens `path` for reading and writing, non-blocking, without becoming its
  // controlling terminal, with exclusive access, in raw mode. Null on
  // failure with the last error set and *error filled when given.
  static std::unique_ptr<SerialDevice> Open(const std::string& path, OsError* error = nullptr);

  // Restores the settings found at open and closes the device.
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // An opaque non-zero number naming this open port.
  std::uint32_t Handle() const { return FHandle; }

  // True for a terminal, the only kind of device that can be a serial line.
  // Otherwise the port opened but is no line, and NotTerminalError() says
  // why in the system's words (ENOTTY from tcgetattr for /dev/null or a
  // regular file).
  bool IsCharacterDevice() const;
  const OsError& NotTerminalError() const;

  // Driver queue sizes; accepted as a request (the kernel sizes tty queues).
  bool Setup(std::uint32_t input_queue, std::uint32_t output_queue);
  bool Purge(std::uint32_t flags);

  // The line settings as the device has them now. SetState writes them and
  // reads them back; parts the driver does not support (limits, DSR flow,
  // modem lines on a pseudo-terminal) are accepted and ignored. False when
  // the device refused the settings as a whole (*error then says why) or
  // when the rate read back differs from the one asked for (*error
  // untouched; GetState tells the rate in use).
  bool GetState(CommState* state) const;
  bool SetState(const CommState& state, OsError* error = nullptr);

  bool GetTimeouts(CommTimeouts* timeouts) const;
  bool SetTimeouts(const CommTimeouts& timeouts);

  // The comm events ReadOrWaitEvent reports (kEvRlsd | kEvErr | kEvRing).
  bool SetMask(std::uint32_t mask);

  // Reader: waits for the first byte without limit (unless a total timeout
  // is set), then gathers under the interval timeout into `buffer`, or
  // returns as soon as a watched comm event happens.
  ReadResult ReadOrWaitEvent(std::span<std::uint8_t> buffer, const Event& close);

  // Reader: the line errors since the last call (kCe* bits). False when
  // the device would not say; *why then tells the system's reason.
  bool ClearError(std::uint32_t* errors, OsError* why);

  // Writer: writes all of `data`, waiting for room as needed; cancellable.
  // When the line has no room and `abort` is signalled, gives up with
  // kAborted and what was written so far (a stop must not wait for a board
  // that stopped reading).
  WriteResult Write(std::span<const std::uint8_t> data, const Event& close,
                    const Event* abort = nullptr);

  // Bytes written but still waiting in the driver's output queue; 0 on a
  // line that keeps none (a pseudo-terminal hands them to its other end at
  // once). False when the device would not say (*bytes then 0).
  bool OutputQueued(std::uint32_t* bytes) const;
  // Once the output queue is empty: waits until its last bytes have also
  // left the transmitter (tcdrain, FlushFileBuffers), which takes a few
  // character times; the driver bounds it.
  bool FinishOutput();

  // Bytes the line has accepted since open; any thread. A count that stops
  // moving tells a stuck line from a slow one.
  std::uint64_t BytesWritten() const { return FWritten.load(); }

  // Ready when the other end is gone (for the writer's idle wait).
  Waitable HangupWaitable() const;
  // The other end is gone at this moment; asks the line without waiting,
  // so a wait that ends as the line goes can still tell which came first.
  bool HungUp() const;

 private:
  struct Backend;
  SerialDevice(std::uint32_t handle, std::unique_ptr<Backend> backend);

  std::uint32_t FHandle;
  std::unique_ptr<Backend> FBackend;
  std::atomic<std::uint32_t> FMask{0};
  std::atomic<std::uint32_t> FReadInterval{0};
  std::atomic<std::uint32_t> FReadMultiplier{0};
  std::atomic<std::uint32_t> FReadConstant{0};
  std::atomic<std::uint32_t> FWriteMultiplier{0};
  std::atomic<std::uint32_t> FWriteConstant{0};
  std::atomic<std::uint64_t> FWritten{0};
};

}  // namespace lcdpic::platform
