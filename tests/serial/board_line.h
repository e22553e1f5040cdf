// The test's end of a serial line: a pseudo-terminal whose slave the
// component opens and whose master the test reads and writes as the board.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/process_messages.h"
#include "platform/pty.h"
#include "platform/ticks.h"
#include "platform/wait_until.h"

namespace lcdpic::serial::testing {

// Long enough for a loaded two-core machine; waits end as soon as their
// condition holds.
inline constexpr std::uint32_t kGenerousMs = 20000;

class BoardLine {
 public:
  BoardLine() : FPty(platform::Pty::Open(/*nonblocking_master=*/true)) {}

  bool ok() const { return FPty != nullptr; }
  const std::string& PortPath() const { return FPty->SlavePath(); }
  int MasterFd() const { return FPty->MasterFd(); }
  void Hangup() { FPty->CloseMaster(); }

  void Send(const std::vector<std::uint8_t>& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = write(MasterFd(), bytes.data() + sent, bytes.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd fd{MasterFd(), POLLOUT, 0};
        poll(&fd, 1, 100);
      } else {
        ADD_FAILURE() << "board write failed: errno " << errno;
        return;
      }
    }
  }

  // Whatever has arrived now, without waiting.
  std::vector<std::uint8_t> TakeAvailable() const {
    std::vector<std::uint8_t> got;
    std::uint8_t chunk[4096];
    for (;;) {
      const ssize_t n = read(MasterFd(), chunk, sizeof chunk);
      if (n <= 0) {
        return got;  // EAGAIN, or EIO while the component has the port closed
      }
      got.insert(got.end(), chunk, chunk + n);
    }
  }

  // Reads until `count` bytes have arrived or the deadline passes.
  std::vector<std::uint8_t> Receive(std::size_t count, std::uint32_t deadline_ms = kGenerousMs) const {
    std::vector<std::uint8_t> got;
    const std::uint32_t started = platform::GetTickCount();
    while (got.size() < count && platform::TickDiff(platform::GetTickCount(), started) < deadline_ms) {
      pollfd fd{MasterFd(), POLLIN, 0};
      poll(&fd, 1, 50);
      const std::vector<std::uint8_t> more = TakeAvailable();
      got.insert(got.end(), more.begin(), more.end());
    }
    return got;
  }

 private:
  std::unique_ptr<platform::Pty> FPty;
};

// Lets the window's thread (the test's) handle its notices until `done`
// holds or the deadline passes; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done, std::uint32_t deadline_ms = kGenerousMs) {
  return platform::WaitUntil(done, deadline_ms);
}

// Bytes that stay clear of XON and XOFF, which a line with flow control
// swallows, and of the markers below.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t start = 0) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(0x20 + (start + i) % 90);
  }
  return bytes;
}

// A line whose other end went away, as one of `calls` saw it: the tty
// layer answers a read or a write on a hung-up line with EIO, or a read
// with end of file.
inline void ExpectLineGone(const platform::OsError& why, std::initializer_list<std::string> calls) {
  EXPECT_NE(std::find(calls.begin(), calls.end(), why.call), calls.end()) << "call " << why.call;
  if (why.number != 0) {
    EXPECT_EQ(why.number, EIO);
    EXPECT_EQ(why.text, std::strerror(EIO));
  } else {
    EXPECT_EQ(why.call, "read");
    EXPECT_EQ(why.text, "end of file, the other end hung up");
  }
}

}  // namespace lcdpic::serial::testing
