#include "stdout_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace lcdpic::board_app {

TStdoutLines::TStdoutLines(int fd) : FFd(fd), FThread([this] { Run(); }) {}

TStdoutLines::~TStdoutLines() {
  {
    std::lock_guard lock(FLock);
    FClosing = true;
  }
  FWake.notify_one();
  FThread.join();
}

void TStdoutLines::Print(std::string line) {
  {
    std::lock_guard lock(FLock);
    if (FLines.size() >= kMaxLines) {
      ++FMissing;
      return;
    }
    if (FMissing > 0) {
      FLines.push_back("(" + std::to_string(FMissing) + " lines not written: nobody read the output)\n");
      FMissing = 0;
    }
    FLines.push_back(std::move(line) + '\n');
  }
  FWake.notify_one();
}

// Writes only when poll says the output takes bytes, so that closing never
// hangs on a reader that went away; a line is far shorter than the room a
// writable pipe has.
bool TStdoutLines::WriteAll(const std::string& text, std::size_t& done, int timeoutMs) {
  while (done < text.size()) {
    pollfd fd{FFd, POLLOUT, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    const ssize_t written = write(FFd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

void TStdoutLines::Run() {
  // While running, a poll wakes every so often to see whether we are closing.
  constexpr int kPollStepMs = 100;
  const auto noDeadline = std::chrono::steady_clock::time_point::max();
  auto flushDeadline = noDeadline;
  std::size_t done = 0;  // bytes of the first queued line already written
  std::unique_lock lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FClosing || !FLines.empty(); });
    if (FLines.empty()) return;
    if (FClosing && flushDeadline == noDeadline) {
      flushDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushLimitMs);
    }
    std::string line = FLines.front();
    lock.unlock();
    const bool written = WriteAll(line, done, kPollStepMs);
    lock.lock();
    if (written) {
      FLines.pop_front();
      done = 0;
    } else if (std::chrono::steady_clock::now() > flushDeadline) {
      return;
    }
  }
}

}  // namespace lcdpic::board_app
