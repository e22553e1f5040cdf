// Windows backend of the serial device: the COM port opened for overlapped
// I/O, its line settings in the system's DCB, its time limits in
// COMMTIMEOUTS. One read is outstanding at a time; it stays outstanding
// across calls when a comm event ends a call first, so no byte is lost.
// Every wait includes the close event; a wait ended by it cancels the
// thread's own I/O (CancelIo) and collects it before returning.
#include "platform/serial_device.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/last_error.h"
#include "platform/os_error_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {
namespace {

// The board's replies are wanted as soon as they arrive while a transfer
// waits for them. The system's "return what is there" mode (an interval of
// MAXDWORD with both totals 0) returns at once even with nothing there,
// which would make the reader spin; the shortest interval gives nearly the
// same and waits for the first byte.
constexpr DWORD kShortestInterval = 1;

// An event wait that ends at once with nothing seen, this many times in a
// row, is a driver that cannot watch the line (a pseudo-terminal behind a
// compatibility layer); the reader stops asking it.
constexpr int kEmptyEventsBeforeGivingUp = 8;

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

DCB EmptyDcb() {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  return dcb;
}

// Errors after which the line is gone: the device was unplugged or its
// other end closed.
bool MeansGone(DWORD code) {
  switch (code) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_BAD_COMMAND:
    case ERROR_INVALID_HANDLE:
    case ERROR_GEN_FAILURE:
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_NOT_FOUND:
    case 676:  // ERROR_HANDLES_CLOSED: the port closed under a pending read
      return true;
    default:
      return false;
  }
}

void ToDcb(const CommState& state, DCB* dcb) {
  dcb->BaudRate = state.BaudRate;
  const std::uint32_t f = state.Flags;
  dcb->fBinary = 1;
  dcb->fParity = (f & kDcbParity) != 0;
  dcb->fOutxCtsFlow = (f & kDcbOutxCtsFlow) != 0;
  dcb->fOutxDsrFlow = (f & kDcbOutxDsrFlow) != 0;
  dcb->fDtrControl = (f & kDcbDtrControlMask) >> 4;
  dcb->fDsrSensitivity = (f & kDcbDsrSensitivity) != 0;
  dcb->fTXContinueOnXoff = (f & kDcbTxContinueOnXoff) != 0;
  dcb->fOutX = (f & kDcbOutX) != 0;
  dcb->fInX = (f & kDcbInX) != 0;
  dcb->fErrorChar = (f & kDcbErrorChar) != 0;
  dcb->fNull = (f & kDcbNull) != 0;
  dcb->fRtsControl = (f & kDcbRtsControlMask) >> 12;
  dcb->fAbortOnError = 0;
  dcb->XonLim = state.XonLim;
  dcb->XoffLim = state.XoffLim;
  dcb->ByteSize = state.ByteSize;
  dcb->Parity = state.Parity;
  dcb->StopBits = state.StopBits;
  dcb->XonChar = state.XonChar;
  dcb->XoffChar = state.XoffChar;
  dcb->ErrorChar = state.ErrorChar;
}

void FromDcb(const DCB& dcb, CommState* state) {
  state->BaudRate = dcb.BaudRate;
  std::uint32_t f = 0;
  if (dcb.fBinary) f |= kDcbBinary;
  if (dcb.fParity) f |= kDcbParity;
  if (dcb.fOutxCtsFlow) f |= kDcbOutxCtsFlow;
  if (dcb.fOutxDsrFlow) f |= kDcbOutxDsrFlow;
  f |= static_cast<std::uint32_t>(dcb.fDtrControl) << 4;
  if (dcb.fDsrSensitivity) f |= kDcbDsrSensitivity;
  if (dcb.fTXContinueOnXoff) f |= kDcbTxContinueOnXoff;
  if (dcb.fOutX) f |= kDcbOutX;
  if (dcb.fInX) f |= kDcbInX;
  if (dcb.fErrorChar) f |= kDcbErrorChar;
  if (dcb.fNull) f |= kDcbNull;
  f |= static_cast<std::uint32_t>(dcb.fRtsControl) << 12;
  state->Flags = f;
  state->XonLim = dcb.XonLim;
  state->XoffLim = dcb.XoffLim;
  state->ByteSize = dcb.ByteSize;
  state->Parity = dcb.Parity;
  state->StopBits = dcb.StopBits;
  state->XonChar = dcb.XonChar;
  state->XoffChar = dcb.XoffChar;
  state->ErrorChar = dcb.ErrorChar;
  state->EofChar = dcb.EofChar;
  state->EvtChar = dcb.EvtChar;
}

}  // namespace

struct SerialDevice::Backend {
  HANDLE port = INVALID_HANDLE_VALUE;
  bool is_char = false;
  OsError not_terminal;
  bool have_original = false;
  DCB original{};
  HANDLE gone = nullptr;  // set by the reader once the line has gone
  // Reader-thread state: the read in flight and the comm-event wait.
  HANDLE read_done = nullptr;
  OVERLAPPED read_io{};
  bool read_pending = false;
  std::vector<std::uint8_t> read_buffer;
  HANDLE event_done = nullptr;
  OVERLAPPED event_io{};
  DWORD event_seen = 0;
  bool event_pending = false;
  bool events_usable = true;
  int empty_events = 0;
  // Writer-thread state.
  HANDLE write_done = nullptr;
};

SerialDevice::SerialDevice(std::uint32_t handle, std::unique_ptr<Backend> backend)
    : FHandle(handle), FBackend(std::move(backend)) {}

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, OsError* error) {
  auto b = std::make_unique<Backend>();
  // No sharing: a second holder would split the bytes with us.
  b->port = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (b->port == INVALID_HANDLE_VALUE) {
    const OsError failure = CaptureLastError("CreateFile");
    if (error != nullptr) *error = failure;
    return nullptr;
  }
  b->gone = NewEvent();
  b->read_done = NewEvent();
  b->event_done = NewEvent();
  b->write_done = NewEvent();
  if (b->gone == nullptr || b->read_done == nullptr || b->event_done == nullptr ||
      b->write_done == nullptr) {
    const OsError failure = CaptureLastError("CreateEvent");
    if (error != nullptr) *error = failure;
    for (HANDLE h : {b->gone, b->read_done, b->event_done, b->write_done}) {
      if (h != nullptr) CloseHandle(h);
    }
    CloseHandle(b->port);
    return nullptr;
  }
  // Only a communications device can be a serial line; a COM name whose
  // device has gone may still open but answers nothing.
  if (GetFileType(b->port) != FILE_TYPE_CHAR) {
    b->not_terminal = ErrorAt(ERROR_INVALID_FUNCTION, "GetFileType");
  } else if (DCB dcb = EmptyDcb(); !GetCommState(b->port, &dcb)) {
    b->not_terminal = CaptureLastError("GetCommState");
  } else {
    b->is_char = true;
    b->have_original = true;
    b->original = dcb;
  }
  static std::atomic<std::uint32_t> next_handle{1};
  std::uint32_t handle = next_handle.fetch_add(1);
  if (handle == 0) {
    handle = next_handle.fetch_add(1);
  }
  return std::unique_ptr<SerialDevice>(new SerialDevice(handle, std::move(b)));
}

SerialDevice::~SerialDevice() {
  Backend& b = *FBackend;
  if (b.read_pending || b.event_pending) {
    CancelIo(b.port);
    DWORD ignored = 0;
    if (b.read_pending) (void)GetOverlappedResult(b.port, &b.read_io, &ignored, TRUE);
    if (b.event_pending) (void)GetOverlappedResult(b.port, &b.event_io, &ignored, TRUE);
  }
  if (b.have_original) {
    (void)SetCommState(b.port, &b.original);
  }
  CloseHandle(b.port);
  for (HANDLE h : {b.gone, b.read_done, b.event_done, b.write_done}) CloseHandle(h);
}

bool SerialDevice::IsCharacterDevice() const { return FBackend->is_char; }

const OsError& SerialDevice::NotTerminalError() const { return FBackend->not_terminal; }

bool SerialDevice::Setup(std::uint32_t input_queue, std::uint32_t output_queue) {
  return SetupComm(FBackend->port, input_queue, output_queue) != 0 || KeepLastError("SetupComm");
}

bool SerialDevice::Purge(std::uint32_t flags) {
  return PurgeComm(FBackend->port, flags) != 0 || KeepLastError("PurgeComm");
}

// The system tells the queue only with the line errors, which it clears;
// asked after a transfer's last packet and at close, when no reply is owed.
bool SerialDevice::OutputQueued(std::uint32_t* bytes) const {
  DWORD errors = 0;
  COMSTAT status{};
  *bytes = 0;
  if (!ClearCommError(FBackend->port, &errors, &status)) return KeepLastError("ClearCommError");
  *bytes = status.cbOutQue;
  return true;
}

bool SerialDevice::FinishOutput() {
  return FlushFileBuffers(FBackend->port) != 0 || KeepLastError("FlushFileBuffers");
}

bool SerialDevice::GetState(CommState* state) const {
  DCB dcb = EmptyDcb();
  if (!GetCommState(FBackend->port, &dcb)) return KeepLastError("GetCommState");
  FromDcb(dcb, state);
  return true;
}

bool SerialDevice::SetState(const CommState& state, OsError* error) {
  DCB dcb = EmptyDcb();
  if (!GetCommState(FBackend->port, &dcb)) {
    if (error != nullptr) *error = CaptureLastError("GetCommState");
    return false;
  }
  ToDcb(state, &dcb);
  if (!SetCommState(FBackend->port, &dcb)) {
    if (error != nullptr) *error = CaptureLastError("SetCommState");
    return false;
  }
  // A driver may take the settings but run at another rate; say so.
  CommState actual;
  if (!GetState(&actual)) return false;
  if (actual.BaudRate != state.BaudRate) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

bool SerialDevice::SetTimeouts(const CommTimeouts& timeouts) {
  COMMTIMEOUTS system{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
                      timeouts.ReadTotalTimeoutConstant, timeouts.WriteTotalTimeoutMultiplier,
                      timeouts.WriteTotalTimeoutConstant};
  if (system.ReadIntervalTimeout == kReadIntervalImmediate && system.ReadTotalTimeoutMultiplier == 0 &&
      system.ReadTotalTimeoutConstant == 0) {
    system.ReadIntervalTimeout = kShortestInterval;
  }
  if (!SetCommTimeouts(FBackend->port, &system)) return KeepLastError("SetCommTimeouts");
  FReadInterval.store(timeouts.ReadIntervalTimeout);
  FReadMultiplier.store(timeouts.ReadTotalTimeoutMultiplier);
  FReadConstant.store(timeouts.ReadTotalTimeoutConstant);
  FWriteMultiplier.store(timeouts.WriteTotalTimeoutMultiplier);
  FWriteConstant.store(timeouts.WriteTotalTimeoutConstant);
  return true;
}

bool SerialDevice::SetMask(std::uint32_t mask) {
  FMask.store(mask & (kEvRlsd | kEvErr | kEvRing));
  if (SetCommMask(FBackend->port, FMask.load())) return true;
  // Drivers without modem lines refuse the mask; the reader then only reads.
  FBackend->events_usable = false;
  return true;
}

namespace {

ReadResult Ended(IoStatus status, OsError error = {}) {
  ReadResult result;
  result.status = status;
  result.error = std::move(error);
  return result;
}

}  // namespace

// Only the thread that issued I/O can cancel it, so the reader takes back
// its own read and event wait before it leaves for good.
static void CancelReaderIo(HANDLE port, bool* read_pending, OVERLAPPED* read_io,
                           bool* event_pending, OVERLAPPED* event_io) {
  if (!*read_pending && !*event_pending) return;
  CancelIo(port);
  DWORD ignored = 0;
  if (*read_pending) (void)GetOverlappedResult(port, read_io, &ignored, TRUE);
  if (*event_pending) (void)GetOverlappedResult(port, event_io, &ignored, TRUE);
  *read_pending = false;
  *event_pending = false;
}

ReadResult SerialDevice::ReadOrWaitEvent(std::span<std::uint8_t> buffer, const Event& close) {
  Backend& b = *FBackend;
  const auto read_once = [&]() -> ReadResult {
    const bool has_total = FReadMultiplier.load() != 0 || FReadConstant.load() != 0;
    for (;;) {
      if (close.IsSet()) {
        return Ended(IoStatus::Closed);
      }
      // Arm the read unless one is in flight.
      if (!b.read_pending) {
        b.read_buffer.resize(buffer.size());
        ResetEvent(b.read_done);
        b.read_io = OVERLAPPED{};
        b.read_io.hEvent = b.read_done;
        DWORD got = 0;
        if (ReadFile(b.port, b.read_buffer.data(), static_cast<DWORD>(b.read_buffer.size()), &got,
                     &b.read_io)) {
          if (got > 0 || has_total) {
            std::copy_n(b.read_buffer.begin(), got, buffer.begin());
            ReadResult result = Ended(IoStatus::kDone);
            result.count = got;
            return result;
          }
          continue;  // an empty completion: read again
        }
        const DWORD code = ::GetLastError();
        if (code != ERROR_IO_PENDING) {
          if (MeansGone(code)) SetEvent(b.gone);
          return Ended(MeansGone(code) ? IoStatus::Hangup : IoStatus::Failed,
                       CaptureLastError("ReadFile"));
        }
        b.read_pending = true;
      }
      // Arm the comm-event wait while the driver can watch the line.
      if (b.events_usable && FMask.load() != 0 && !b.event_pending) {
        ResetEvent(b.event_done);
        b.event_io = OVERLAPPED{};
        b.event_io.hEvent = b.event_done;
        b.event_seen = 0;
        if (WaitCommEvent(b.port, &b.event_seen, &b.event_io)) {
          SetEvent(b.event_done);  // seen at once; handled below
        } else if (::GetLastError() != ERROR_IO_PENDING) {
          b.events_usable = false;  // no modem lines to watch (ERROR_NOT_SUPPORTED)
        }
        b.event_pending = b.events_usable;
      }
      const Waitable items[] = {close.AsWaitable(), Waitable{b.read_done},
                                Waitable{b.event_pending ? b.event_done : nullptr}};
      const int ready = WaitForMultipleObjects(items, kInfinite);
      if (ready == 0) {
        return Ended(IoStatus::Closed);
      }
      if (ready == 1) {
        b.read_pending = false;
        DWORD got = 0;
        const bool ok = GetOverlappedResult(b.port, &b.read_io, &got, FALSE) != 0;
        const DWORD code = ok ? ERROR_SUCCESS : ::GetLastError();
        if (got > 0 || (ok && has_total)) {
          std::copy_n(b.read_buffer.begin(), got, buffer.begin());
          ReadResult result = Ended(IoStatus::kDone);
          result.count = got;
          return result;
        }
        // An empty completion, a timed-out interval or a purge of our read:
        // nothing happened to the line, so read again.
        if (ok || code == ERROR_TIMEOUT || code == ERROR_OPERATION_ABORTED) {
          continue;
        }
        ::SetLastError(code);
        if (MeansGone(code)) SetEvent(b.gone);
        return Ended(MeansGone(code) ? IoStatus::Hangup : IoStatus::Failed,
                     CaptureLastError("ReadFile"));
      }
      if (ready == 2) {
        b.event_pending = false;
        DWORD ignored = 0;
        const bool ok = GetOverlappedResult(b.port, &b.event_io, &ignored, FALSE) != 0;
        const std::uint32_t events = ok ? (b.event_seen & FMask.load()) : 0;
        if (events != 0) {
          b.empty_events = 0;
          ReadResult result = Ended(IoStatus::kDone);
          result.events = events;
          return result;
        }
        if (++b.empty_events >= kEmptyEventsBeforeGivingUp) {
          b.events_usable = false;
        }
        continue;
      }
      return Ended(IoStatus::Failed, CaptureLastError("WaitForMultipleObjects"));
    }
  };
  const ReadResult result = read_once();
  if (result.status != IoStatus::kDone) {
    const DWORD code = ::GetLastError();
    CancelReaderIo(b.port, &b.read_pending, &b.read_io, &b.event_pending, &b.event_io);
    ::SetLastError(code);
  }
  return result;
}

bool SerialDevice::ClearError(std::uint32_t* errors, OsError* why) {
  DWORD found = 0;
  COMSTAT status{};
  if (!ClearCommError(FBackend->port, &found, &status)) {
    *errors = 0;
    *why = CaptureLastError("ClearCommError");
    SetLastError(static_cast<std::uint32_t>(why->number), *why);
    return false;
  }
  *errors = found & (kCeRxOver | kCeOverrun | kCeRxParity | kCeFrame | kCeBreak);
  return true;
}

WriteResult SerialDevice::Write(std::span<const std::uint8_t> data, const Event& close,
                                const Event* abort) {
  Backend& b = *FBackend;
  const bool has_total = FWriteMultiplier.load() != 0 || FWriteConstant.load() != 0;
  WriteResult result;
  while (result.count < data.size()) {
    // A stop given before this part of the block: none of it goes out.
    if (abort != nullptr && abort->IsSet()) {
      result.status = IoStatus::kAborted;
      return result;
    }
    ResetEvent(b.write_done);
    OVERLAPPED io{};
    io.hEvent = b.write_done;
    const auto rest = static_cast<DWORD>(data.size() - result.count);
    DWORD done = 0;
    bool ok = WriteFile(b.port, data.data() + result.count, rest, &done, &io) != 0;
    DWORD code = ok ? ERROR_SUCCESS : ::GetLastError();
    if (!ok && code == ERROR_IO_PENDING) {
      const Waitable items[] = {close.AsWaitable(), Waitable{b.write_done},
                                abort != nullptr ? abort->AsWaitable() : Waitable{}};
      const int ready = WaitForMultipleObjects(items, kInfinite);
      if (ready != 1) {
        // Closed, stopped, or the wait failed: take back what is in flight.
        CancelIo(b.port);
      }
      ok = GetOverlappedResult(b.port, &io, &done, TRUE) != 0;
      code = ok ? ERROR_SUCCESS : ::GetLastError();
      result.count += done;
      FWritten.fetch_add(done);
      if (ready == 0) {
        result.status = IoStatus::Closed;
        return result;
      }
      if (ready == 2) {
        result.status = IoStatus::kAborted;
        return result;
      }
    } else {
      result.count += done;
      FWritten.fetch_add(done);
    }
    if (!ok && code != ERROR_TIMEOUT && code != ERROR_OPERATION_ABORTED) {
      ::SetLastError(code);
      result.error = CaptureLastError("WriteFile");
      result.status = MeansGone(code) ? IoStatus::Hangup : IoStatus::Failed;
      return result;
    }
    // A total write timeout that ran out shows as a short count, whether
    // the driver calls it an error or not.
    if (has_total || done == 0) break;
  }
  result.status = IoStatus::kDone;
  return result;
}

Waitable SerialDevice::HangupWaitable() const { return Waitable{FBackend->gone}; }

bool SerialDevice::HungUp() const {
  if (WaitForSingleObject(FBackend->gone, 0) == WAIT_OBJECT_0) return true;
  DWORD errors = 0;
  COMSTAT status{};
  return !ClearCommError(FBackend->port, &errors, &status) && MeansGone(::GetLastError());
}

}  // namespace lcdpic::platform
