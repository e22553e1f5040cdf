// POSIX backend of the serial device: a tty opened non-blocking and
// exclusive, always in raw mode, read and written with poll() so that the
// close event can wake every wait (a blocked read() or write() is not woken
// by close() or tcflush() from another thread).
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <linux/serial.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/last_error.h"
#include "platform/serial_baud.h"
#include "platform/serial_low_latency.h"
#include "platform/serial_termios.h"
#include "platform/ticks.h"

namespace lcdpic::platform {
namespace {

// How often modem lines and line-error counters are sampled while a read
// waits; the kernel offers no pollable notice for them.
constexpr std::uint32_t kEventSampleMs = 50;

struct RateConstant {
  std::uint32_t rate;
  speed_t constant;
};

constexpr RateConstant kRateConstants[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> RateConstantFor(std::uint32_t rate) {
  for (const RateConstant& entry : kRateConstants) {
    if (entry.rate == rate) {
      return entry.constant;
    }
  }
  return std::nullopt;
}

// The failure of `call` from errno, also made the thread's last error.
OsError Failure(const char* call) {
  OsError why = CaptureErrno(call);
  SetLastError(ErrorFromErrno(why.number), why);
  return why;
}

tcflag_t ByteSizeBits(std::uint8_t byte_size) {
  switch (byte_size) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

std::uint8_t ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

tcflag_t ParityBits(std::uint8_t parity) {
  switch (parity) {
    case kOddParity:
      return PARENB | PARODD;
    case kEvenParity:
      return PARENB;
    case kMarkParity:
      return PARENB | CMSPAR | PARODD;
    case kSpaceParity:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

std::uint8_t ParityOf(tcflag_t cflag) {
  if ((cflag & PARENB) == 0) {
    return kNoParity;
  }
  const bool odd = (cflag & PARODD) != 0;
  if ((cflag & CMSPAR) != 0) {
    return odd ? kMarkParity : kSpaceParity;
  }
  return odd ? kOddParity : kEvenParity;
}

// DTR and RTS follow their control modes; a pseudo-terminal has no modem
// lines and answers ENOTTY, which changes nothing.
void ApplyModemLines(int fd, std::uint32_t flags) {
  auto line = [fd](int bit, bool on) {
    (void)ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit);
  };
  switch (flags & kDcbDtrControlMask) {
    case kDcbDtrControlDisable:
      line(TIOCM_DTR, false);
      break;
    default:
      line(TIOCM_DTR, true);
      break;
  }
  switch (flags & kDcbRtsControlMask) {
    case kDcbRtsControlDisable:
      line(TIOCM_RTS, false);
      break;
    case kDcbRtsControlEnable:
      line(TIOCM_RTS, true);
      break;
    default:
      break;  // handshake and toggle: the driver drives RTS
  }
}

// What the reader watches for comm events; pseudo-terminals support none.
struct EventCounters {
  bool have_icount = false;
  bool have_modem = false;
  serial_icounter_struct icount{};
  int modem = 0;
};

}  // namespace

// Raw always, so that binary bytes pass untouched.
void ComposeTermios(const CommState& state, termios* tio) {
  cfmakeraw(tio);
  tio->c_cflag |= CLOCAL | CREAD;
  tio->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio->c_cflag |= ByteSizeBits(state.ByteSize) | ParityBits(state.Parity);
  if (state.StopBits != kOneStopBit) {
    tio->c_cflag |= CSTOPB;
  }
  const bool rts_handshake = (state.Flags & kDcbRtsControlMask) == kDcbRtsControlHandshake;
  if ((state.Flags & kDcbOutxCtsFlow) != 0 || rts_handshake) {
    tio->c_cflag |= CRTSCTS;
  }
  tio->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if ((state.Flags & kDcbOutX) != 0) {
    tio->c_iflag |= IXON;
  }
  if ((state.Flags & kDcbInX) != 0) {
    tio->c_iflag |= IXOFF;
  }
  if ((state.Flags & kDcbParity) != 0) {
    tio->c_iflag |= INPCK;
  }
  tio->c_cc[VSTART] = static_cast<cc_t>(state.XonChar);
  tio->c_cc[VSTOP] = static_cast<cc_t>(state.XoffChar);
  tio->c_cc[VMIN] = 1;
  tio->c_cc[VTIME] = 0;
}

void ReadTermiosInto(const termios& tio, CommState* state) {
  state->ByteSize = ByteSizeOf(tio.c_cflag);
  state->Parity = ParityOf(tio.c_cflag);
  state->StopBits = (tio.c_cflag & CSTOPB) != 0 ? kTwoStopBits : kOneStopBit;
  auto set_flag = [state](std::uint32_t bit, bool on) {
    state->Flags = on ? (state->Flags | bit) : (state->Flags & ~bit);
  };
  set_flag(kDcbOutX, (tio.c_iflag & IXON) != 0);
  set_flag(kDcbInX, (tio.c_iflag & IXOFF) != 0);
  set_flag(kDcbParity, (tio.c_iflag & INPCK) != 0);
  set_flag(kDcbOutxCtsFlow, (tio.c_cflag & CRTSCTS) != 0);
  state->XonChar = static_cast<char>(tio.c_cc[VSTART]);
  state->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
}

struct SerialDevice::Backend {
  int fd = -1;
  bool is_char = false;
  bool set_exclusive = false;  // this open set the line's exclusive flag
  OsError not_terminal;
  std::optional<termios> original;
  CommState requested;
  // Reader-thread state.
  bool counters_probed = false;
  EventCounters events;
  serial_icounter_struct errors_base{};
};

SerialDevice::SerialDevice(std::uint32_t handle, std::unique_ptr<Backend> backend)
    : FHandle(handle), FBackend(std::move(backend)) {}

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, OsError* error) {
  auto backend = std::make_unique<Backend>();
  backend->fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (backend->fd < 0) {
    const OsError failure = Failure("open");
    if (error != nullptr) {
      *error = failure;
    }
    return nullptr;
  }
  // Only a terminal can be a serial line: /dev/null is a character device
  // too, and a regular file would take the bytes without a word.
  struct stat info {};
  termios original{};
  const bool is_terminal = tcgetattr(backend->fd, &original) == 0;
  if (!is_terminal) {
    backend->not_terminal = CaptureErrno("tcgetattr");
  }
  backend->is_char = is_terminal && fstat(backend->fd, &info) == 0 && S_ISCHR(info.st_mode);
  if (backend->is_char) {
    // A line another program holds exclusively refuses every other open
    // but a privileged one; it is refused here for every user, root too,
    // so that no frame of ours lands in its conversation.
    int held = 0;
    if (ioctl(backend->fd, TIOCGEXCL, &held) == 0 && held != 0) {
      errno = EBUSY;
      const OsError failure = Failure("open");
      if (error != nullptr) {
        *error = failure;
      }
      close(backend->fd);
      return nullptr;
    }
    // Another holder of the port would split the bytes with us.
    if (flock(backend->fd, LOCK_EX | LOCK_NB) != 0) {
      const OsError failure = Failure("flock");
      if (error != nullptr) {
        *error = failure;
      }
      close(backend->fd);
      return nullptr;
    }
    backend->set_exclusive = ioctl(backend->fd, TIOCEXCL) == 0;
    RequestLowLatency(backend->fd);
    backend->original = original;
    termios raw = original;
    ComposeTermios(backend->requested, &raw);
    (void)tcsetattr(backend->fd, TCSANOW, &raw);
  }
  static std::atomic<std::uint32_t> next_handle{1};
  std::uint32_t handle = next_handle.fetch_add(1);
  if (handle == 0) {
    handle = next_handle.fetch_add(1);
  }
  return std::unique_ptr<SerialDevice>(new SerialDevice(handle, std::move(backend)));
}

SerialDevice::~SerialDevice() {
  if (FBackend->original) {
    (void)tcsetattr(FBackend->fd, TCSANOW, &*FBackend->original);
  }
  // Only the flag this open set is cleared.
  if (FBackend->set_exclusive) {
    (void)ioctl(FBackend->fd, TIOCNXCL);
  }
  close(FBackend->fd);
}

bool SerialDevice::IsCharacterDevice() const { return FBackend->is_char; }

const OsError& SerialDevice::NotTerminalError() const { return FBackend->not_terminal; }

bool SerialDevice::Setup(std::uint32_t, std::uint32_t) { return FBackend->is_char; }

bool SerialDevice::Purge(std::uint32_t flags) {
  const bool input = (flags & kPurgeRxClear) != 0;
  const bool output = (flags & kPurgeTxClear) != 0;
  if (!input && !output) {
    return true;  // aborting our own reads and writes is the close event's job
  }
  const int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  if (tcflush(FBackend->fd, queue) != 0) {
    (void)Failure("tcflush");
    return false;
  }
  return true;
}

bool SerialDevice::OutputQueued(std::uint32_t* bytes) const {
  int queued = 0;
  *bytes = 0;
  if (ioctl(FBackend->fd, TIOCOUTQ, &queued) != 0) {
    (void)Failure("ioctl(TIOCOUTQ)");
    return false;
  }
  *bytes = queued > 0 ? static_cast<std::uint32_t>(queued) : 0;
  return true;
}

bool SerialDevice::FinishOutput() {
  while (tcdrain(FBackend->fd) != 0) {
    if (errno != EINTR) {
      (void)Failure("tcdrain");
      return false;
    }
  }
  return true;
}

bool SerialDevice::GetState(CommState* state) const {
  termios tio{};
  if (tcgetattr(FBackend->fd, &tio) != 0) {
    (void)Failure("tcgetattr");
    return false;
  }
  *state = FBackend->requested;
  ReadTermiosInto(tio, state);
  std::uint32_t rate = 0;
  if (ReadBaudRate(FBackend->fd, &rate)) {
    state->BaudRate = rate;
  }
  return true;
}

bool SerialDevice::SetState(const CommState& state, OsError* error) {
  termios tio{};
  if (tcgetattr(FBackend->fd, &tio) != 0) {
    const OsError failure = Failure("tcgetattr");
    if (error != nullptr) *error = failure;
    return false;
  }
  ComposeTermios(state, &tio);
  const auto constant = RateConstantFor(state.BaudRate);
  if (constant) {
    cfsetospeed(&tio, *constant);
    cfsetispeed(&tio, 0);  // input at the output rate
  }
  if (tcsetattr(FBackend->fd, TCSANOW, &tio) != 0) {
    const OsError failure = Failure("tcsetattr");
    if (error != nullptr) *error = failure;
    return false;
  }
  FBackend->requested = state;
  ApplyModemLines(FBackend->fd, state.Flags);
  // Rate 0 would hang the line up; it is refused and the old rate stays.
  bool rate_taken = state.BaudRate != 0;
  if (rate_taken && !constant) {
    rate_taken = WriteBaudRateOther(FBackend->fd, state.BaudRate);
  }
  // tcsetattr succeeds when any part was taken, so read back what holds.
  CommState actual;
  if (!GetState(&actual)) {
    return false;
  }
  FBackend->requested.BaudRate = actual.BaudRate;
  if (!rate_taken || actual.BaudRate != state.BaudRate) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

bool SerialDevice::SetTimeouts(const CommTimeouts& timeouts) {
  FReadInterval.store(timeouts.ReadIntervalTimeout);
  FReadMultiplier.store(timeouts.ReadTotalTimeoutMultiplier);
  FReadConstant.store(timeouts.ReadTotalTimeoutConstant);
  FWriteMultiplier.store(timeouts.WriteTotalTimeoutMultiplier);
  FWriteConstant.store(timeouts.WriteTotalTimeoutConstant);
  return true;
}

bool SerialDevice::SetMask(std::uint32_t mask) {
  FMask.store(mask & (kEvRlsd | kEvErr | kEvRing));
  return true;
}

namespace {

// Probes which counters the driver offers and takes their first values.
void ProbeCounters(int fd, EventCounters* counters, serial_icounter_struct* errors_base) {
  counters->have_icount = ioctl(fd, TIOCGICOUNT, &counters->icount) == 0;
  counters->have_modem = ioctl(fd, TIOCMGET, &counters->modem) == 0;
  if (counters->have_icount) {
    *errors_base = counters->icount;
  }
}

// The watched comm events since the last sample.
std::uint32_t SampleEvents(int fd, std::uint32_t mask, EventCounters* counters) {
  std::uint32_t events = 0;
  if (counters->have_icount) {
    serial_icounter_struct now{};
    if (ioctl(fd, TIOCGICOUNT, &now) == 0) {
      const serial_icounter_struct& was = counters->icount;
      if (now.dcd != was.dcd) events |= kEvRlsd;
      if (now.rng != was.rng) events |= kEvRing;
      if (now.frame != was.frame || now.overrun != was.overrun || now.parity != was.parity ||
          now.brk != was.brk || now.buf_overrun != was.buf_overrun) {
        events |= kEvErr;
      }
      counters->icount = now;
    }
  } else if (counters->have_modem) {
    int now = 0;
    if (ioctl(fd, TIOCMGET, &now) == 0) {
      if (((now ^ counters->modem) & TIOCM_CD) != 0) events |= kEvRlsd;
      if ((now & ~counters->modem & TIOCM_RI) != 0) events |= kEvRing;
      counters->modem = now;
    }
  }
  return events & mask;
}

// Time left until `deadline_ms` after `started`, capped to `cap`; kInfinite
// stays kInfinite.
std::uint32_t TimeLeft(std::uint32_t started, std::uint32_t total, std::uint32_t cap) {
  if (total == 0) {
    return cap;
  }
  const std::uint32_t spent = TickDiff(GetTickCount(), started);
  const std::uint32_t left = spent >= total ? 0 : total - spent;
  return cap == kInfinite ? left : std::min(left, cap);
}

enum class ChunkStatus { Data, Nothing, Hangup, Failed };

// One non-blocking read. EIO and end of file mean the other end is gone.
ChunkStatus ReadChunk(int fd, std::uint8_t* data, std::size_t room, std::size_t* got,
                      OsError* error) {
  for (;;) {
    const ssize_t n = read(fd, data, room);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return ChunkStatus::Data;
    }
    if (n == 0) {
      *error = OsError{0, "read", "end of file, the other end hung up"};
      return ChunkStatus::Hangup;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return ChunkStatus::Nothing;
    }
    const bool gone = errno == EIO;
    *error = Failure("read");
    return gone ? ChunkStatus::Hangup : ChunkStatus::Failed;
  }
}

// The close event (item 0) or a failed poll ends a read or a write.
template <class Result>
bool EndedByWait(int ready, Result& result) {
  if (ready == 0) {
    result.status = IoStatus::Closed;
    return true;
  }
  if (ready == kWaitFailed) {
    result.error = LastOsError();
    result.status = IoStatus::Failed;
    return true;
  }
  return false;
}

}  // namespace

ReadResult SerialDevice::ReadOrWaitEvent(std::span<std::uint8_t> buffer, const Event& close) {
  Backend& b = *FBackend;
  if (!b.counters_probed) {
    ProbeCounters(b.fd, &b.events, &b.errors_base);
    b.counters_probed = true;
  }
  const std::uint32_t total =
      FReadMultiplier.load() * static_cast<std::uint32_t>(buffer.size()) + FReadConstant.load();
  const std::uint32_t mask = FMask.load();
  const bool sampling = mask != 0 && (b.events.have_icount || b.events.have_modem);
  const std::uint32_t started = GetTickCount();
  const Waitable items[] = {close.AsWaitable(), Waitable{b.fd, POLLIN}};

  ReadResult result;
  std::size_t filled = 0;
  std::uint32_t last_byte = started;
  for (;;) {
    // Read on every pass: a switch to immediate delivery (an acknowledgement
    // wait beginning) applies to the read already waiting.
    const std::uint32_t interval = FReadInterval.load();
    if (filled == 0 && sampling) {
      if (const std::uint32_t events = SampleEvents(b.fd, mask, &b.events); events != 0) {
        result.status = IoStatus::kDone;
        result.events = events;
        return result;
      }
    }
    std::uint32_t wait_ms = filled == 0 ? (sampling ? kEventSampleMs : kInfinite) : kInfinite;
    if (filled > 0 && interval != 0) {
      const std::uint32_t quiet = TickDiff(GetTickCount(), last_byte);
      if (quiet > interval) {
        break;
      }
      wait_ms = interval - quiet + 1;
    }
    wait_ms = TimeLeft(started, total, wait_ms);
    const int ready = WaitForMultipleObjects(items, wait_ms);
    if (EndedByWait(ready, result)) {
      return result;
    }
    if (ready == kWaitTimeout) {
      if (total != 0 && TimeLeft(started, total, kInfinite) == 0) {
        break;
      }
      continue;  // an event sample is due, or the interval is re-checked
    }
    std::size_t got = 0;
    switch (ReadChunk(b.fd, buffer.data() + filled, buffer.size() - filled, &got, &result.error)) {
      case ChunkStatus::Data:
        filled += got;
        last_byte = GetTickCount();
        break;
      case ChunkStatus::Nothing:
        break;
      case ChunkStatus::Hangup:
        if (filled > 0) {
          // Deliver what came before the line went; the next read reports it.
          result = ReadResult{};
          result.status = IoStatus::kDone;
          result.count = filled;
          return result;
        }
        result.status = IoStatus::Hangup;
        return result;
      case ChunkStatus::Failed:
        result.status = IoStatus::Failed;
        return result;
    }
    if (filled == buffer.size() ||
        (filled > 0 && FReadInterval.load() == kReadIntervalImmediate && total == 0)) {
      break;
    }
  }
  result.status = IoStatus::kDone;
  result.count = filled;
  return result;
}

bool SerialDevice::ClearError(std::uint32_t* errors, OsError* why) {
  *errors = 0;
  serial_icounter_struct now{};
  if (ioctl(FBackend->fd, TIOCGICOUNT, &now) != 0) {
    // A line without error counters (a pseudo-terminal) has none to clear.
    if (errno == ENOTTY || errno == EINVAL) return true;
    *why = Failure("ioctl(TIOCGICOUNT)");
    return false;
  }
  const serial_icounter_struct& was = FBackend->errors_base;
  if (now.frame != was.frame) *errors |= kCeFrame;
  if (now.overrun != was.overrun) *errors |= kCeOverrun;
  if (now.parity != was.parity) *errors |= kCeRxParity;
  if (now.brk != was.brk) *errors |= kCeBreak;
  if (now.buf_overrun != was.buf_overrun) *errors |= kCeRxOver;
  FBackend->errors_base = now;
  return true;
}

WriteResult SerialDevice::Write(std::span<const std::uint8_t> data, const Event& close,
                                const Event* abort) {
  const int fd = FBackend->fd;
  const std::uint32_t total = FWriteMultiplier.load() * static_cast<std::uint32_t>(data.size()) +
                              FWriteConstant.load();
  const std::uint32_t started = GetTickCount();
  // Without an abort event the third item is never ready.
  const Waitable items[] = {close.AsWaitable(), Waitable{fd, POLLOUT},
                            abort != nullptr ? abort->AsWaitable() : Waitable{-1, 0}};
  WriteResult result;
  while (result.count < data.size()) {
    // A stop outranks a line with room again: once it is given, not one
    // more byte of the block goes out, even when the board reads on
    // before this thread has seen the stop.
    if (abort != nullptr && abort->IsSet()) {
      result.status = IoStatus::kAborted;
      return result;
    }
    const ssize_t n = write(fd, data.data() + result.count, data.size() - result.count);
    if (n > 0) {
      result.count += static_cast<std::size_t>(n);
      FWritten.fetch_add(static_cast<std::uint64_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      const bool gone = errno == EIO;
      result.error = Failure("write");
      result.status = gone ? IoStatus::Hangup : IoStatus::Failed;
      return result;
    }
    const std::uint32_t wait_ms = TimeLeft(started, total, kInfinite);
    const int ready = wait_ms == 0 ? kWaitTimeout : WaitForMultipleObjects(items, wait_ms);
    if (EndedByWait(ready, result)) {
      return result;
    }
    if (ready == 2) {
      result.status = IoStatus::kAborted;
      return result;
    }
    if (ready == kWaitTimeout) {
      break;  // the total write timeout ran out: a short write
    }
  }
  result.status = IoStatus::kDone;
  return result;
}

Waitable SerialDevice::HangupWaitable() const { return Waitable{FBackend->fd, 0}; }

bool SerialDevice::HungUp() const {
  pollfd line{FBackend->fd, 0, 0};
  return poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR)) != 0;
}

}  // namespace lcdpic::platform
