// A board played by the test on the master end of a pseudo-terminal: a
// thread runs the test's script, which reads exactly what it expects and
// writes what it chooses, including what no well-behaved board would send.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lcdpic::testing {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class TScriptBoard {
 public:
  explicit TScriptBoard(int masterFd) : FFd(masterFd) {}
  ~TScriptBoard() { Join(); }

  void Start(std::function<void(TScriptBoard&)> script) {
    FThread = std::thread([this, script = std::move(script)] { script(*this); });
  }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }

  // The next n bytes; none when they did not all come within the timeout.
  std::optional<Bytes> ReadExactly(std::size_t n, std::chrono::milliseconds timeout = 10s) {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < n) {
      if (!WaitReadable(deadline)) return std::nullopt;
      std::uint8_t buffer[4096];
      const ssize_t got = read(FFd, buffer, std::min(sizeof buffer, n - bytes.size()));
      if (got <= 0) return std::nullopt;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    Record(bytes);
    return bytes;
  }

  // Reads whatever arrives until the line has been quiet for `quiet`.
  Bytes ReadUntilQuiet(std::chrono::milliseconds quiet) {
    Bytes bytes;
    for (;;) {
      if (!WaitReadable(std::chrono::steady_clock::now() + quiet)) break;
      std::uint8_t buffer[4096];
      const ssize_t got = read(FFd, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    Record(bytes);
    return bytes;
  }

  // True when no byte arrives within `window`; nothing is consumed.
  bool QuietFor(std::chrono::milliseconds window) {
    return !WaitReadable(std::chrono::steady_clock::now() + window);
  }

  void Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(FFd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) return;
      done += static_cast<std::size_t>(put);
    }
  }

  // Every byte the script has read so far.
  Bytes Received() const {
    std::lock_guard lock(FMutex);
    return FReceived;
  }

 private:
  bool WaitReadable(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) return false;
      pollfd fd{FFd, POLLIN, 0};
      const int ready = poll(&fd, 1, static_cast<int>(left.count()));
      if (ready > 0) return (fd.revents & POLLIN) != 0;
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
    }
  }
  void Record(const Bytes& bytes) {
    std::lock_guard lock(FMutex);
    FReceived.insert(FReceived.end(), bytes.begin(), bytes.end());
  }

  int FFd;
  std::thread FThread;
  mutable std::mutex FMutex;
  Bytes FReceived;
};

}  // namespace lcdpic::testing
