/*
 * Opens a serial device as the board's end of the line. Open checks the port, opens it
 * non-blocking, takes it exclusively, saves its settings, makes it raw at the requested rate and
 * flushes both directions before building a TBoardPort. Close, which the destructor also calls,
 * puts the saved settings back. It acts only once, because it sets the descriptor to -1.
 */
#include "board/board_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serial_baud.h"
#include "serial/port_list.h"

namespace lcdpic::board {

struct TBoardPort::TSaved {
  termios Settings{};
};

namespace {

// cfmakeraw already gives 8-bit characters. The further steps clear two stop bits, parity, and
// hardware and software flow control, and VMIN 1 with VTIME 0 is byte-at-a-time reading with no
// timer.
bool MakeRawLine(int fd, std::uint32_t baud) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return false;
  // Any rate, standard or not, goes the same way.
  return platform::WriteBaudRateOther(fd, baud);
}

}  // namespace

std::unique_ptr<TBoardPort> TBoardPort::Open(const std::string& path, std::uint32_t baud,
                                             platform::OsError* error) {
  if (!serial::CheckVirtualPortAlive(path, error)) return nullptr;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    platform::CaptureErrnoTo(error, "open");
    return nullptr;
  }
  auto saved = std::make_unique<TSaved>();
  const char* failed = nullptr;
  // TIOCEXCL makes later opens of the device fail while this descriptor holds it.
  if (ioctl(fd, TIOCEXCL) != 0) {
    failed = "ioctl(TIOCEXCL)";
  } else if (tcgetattr(fd, &saved->Settings) != 0) {
    failed = "tcgetattr";
  } else if (!MakeRawLine(fd, baud)) {
    // A failure inside WriteBaudRateOther is also reported under this name.
    failed = "tcsetattr";
  }
  if (failed != nullptr) {
    platform::CaptureErrnoTo(error, failed);
    close(fd);
    return nullptr;
  }
  // Bytes left on the line from before the open are dropped in both directions.
  tcflush(fd, TCIOFLUSH);
  return std::unique_ptr<TBoardPort>(new TBoardPort(fd, std::move(saved)));
}

TBoardPort::TBoardPort(int fd, std::unique_ptr<TSaved> saved) : FFd(fd), FSaved(std::move(saved)) {}

TBoardPort::~TBoardPort() { Close(); }

void TBoardPort::Close() {
  if (FFd < 0) return;
  // Restores the settings saved at open before the descriptor is closed.
  tcsetattr(FFd, TCSANOW, &FSaved->Settings);
  close(FFd);
  FFd = -1;
}

}  // namespace lcdpic::board
