#include "board/board_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lcdpic::board {

namespace {

// When paced, take at most this much line time per read, so that bursts
// stay short.
constexpr std::chrono::microseconds kPaceSlice{5000};
constexpr std::size_t kReadBuffer = 1024;
// When paced, how long after a reply the line is watched without sleeping.
// A real board's receiver takes the next packet the moment it is on the
// line; an emulator asleep in poll() notices it only when woken, which on a
// busy or virtual machine takes up to milliseconds and would be counted as
// the tool's delay. The tool answers an acknowledgement well within this.
// The watch naps kWatchStep at a time rather than spinning, so that a tool
// on the same core runs the moment it is woken.
constexpr std::chrono::microseconds kWatchAfterReply{3000};
constexpr timespec kWatchStep{0, 20'000};

TLineResult LineError(const char* call, int error) {
  char text[256];
  TLineResult result;
  result.End = TLineResult::TEnd::LineError;
  result.Cause = platform::OsError{error, call, strerror_r(error, text, sizeof text)};
  return result;
}

bool Retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

TBoardLine::TBoardLine(int fd, TBoard& board, int paceBaud)
    : FFd(fd), FBoard(board), FPaceBaud(paceBaud), FStart(TClock::now()) {
  if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    FWakeErrno = errno;
    FWake[0] = FWake[1] = -1;
  }
  const int flags = fcntl(FFd, F_GETFL);
  if (flags < 0 || fcntl(FFd, F_SETFL, flags | O_NONBLOCK) < 0) FSetupErrno = errno;
}

TBoardLine::~TBoardLine() {
  for (const int fd : FWake) {
    if (fd >= 0) close(fd);
  }
}

void TBoardLine::Stop() {
  FStopping.store(true);
  if (FWake[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(FWake[1], &byte, 1);
}

void TBoardLine::Post(std::function<void()> task) {
  {
    std::lock_guard lock(FPostedLock);
    FPosted.push_back(std::move(task));
  }
  if (FWake[1] < 0) return;
  const char byte = 2;
  [[maybe_unused]] const ssize_t written = write(FWake[1], &byte, 1);
}

// Empties the wake pipe and runs what was posted; false when told to stop.
bool TBoardLine::Woken() {
  char bytes[64];
  while (read(FWake[0], bytes, sizeof bytes) > 0) {
  }
  RunPosted();
  return !FStopping.load();
}

void TBoardLine::RunPosted() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(FPostedLock);
    tasks.swap(FPosted);
  }
  for (auto& task : tasks) task();
}

std::uint64_t TBoardLine::Ms(TClock::time_point time) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time - FStart).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

TLineResult TBoardLine::Run() {
  if (FWakeErrno != 0) return LineError("pipe2", FWakeErrno);
  // The line's naps and pacing end on time, not up to 50 us late.
  (void)prctl(PR_SET_TIMERSLACK, 1UL);
  if (FSetupErrno != 0) return LineError("fcntl", FSetupErrno);

  TLineResult result;
  for (;;) {
    if (FStopping.load()) return result;
    // One reading per pass: what is due, what is waited for and for how
    // long are all judged at the same moment, so a reply that falls due
    // meanwhile is either written now or waited for, never slept through.
    const auto now = TClock::now();
    if (!Serve(now, result)) return result;
    const TWaitPlan plan = Plan(now);
    pollfd fds[2] = {{FWake[0], POLLIN, 0}, {FFd, plan.LineEvents, 0}};
    if (ppoll(fds, 2, plan.Timeout ? &*plan.Timeout : nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return LineError("poll", errno);
    }
    if ((fds[0].revents & POLLIN) && !Woken()) return result;
  }
}

bool TBoardLine::Serve(TClock::time_point now, TLineResult& result) {
  bool hungUp = false;
  if (!WriteDue(now, result, hungUp)) return false;
  if (hungUp) {
    result.End = TLineResult::TEnd::HungUp;
    return false;
  }
  // While paced, the bytes of the last read are still arriving: the line
  // is not silent, and the next ones are not taken yet.
  if (FPaceBaud > 0 && now < FPaceNext) return true;
  // The line time of the last chunk has run out: bytes already waiting
  // follow it on the line without a gap, however late this pass is.
  // Otherwise the line was idle and they start arriving now.
  const auto lineStart = FPaceBaud > 0 && FLineBusy ? FPaceNext : now;
  FLineBusy = false;
  bool gotBytes = false;
  if (!ReadAvailable(result, now, lineStart, gotBytes)) return false;
  if (gotBytes) {
    // Replies without delay go out in the same pass.
    if (!WriteDue(now, result, hungUp)) return false;
    if (hungUp) {
      result.End = TLineResult::TEnd::HungUp;
      return false;
    }
    return true;
  }
  // Nothing waits in the line: only now can its silence be judged.
  FBoard.Idle(Ms(now));
  return true;
}

std::size_t TBoardLine::ReadChunk() const {
  if (FPaceBaud <= 0) return kReadBuffer;
  const auto perSlice = static_cast<std::size_t>(FPaceBaud / 10 * kPaceSlice.count() / 1000000);
  return std::clamp<std::size_t>(perSlice, 1, kReadBuffer);
}

bool TBoardLine::ReadAvailable(TLineResult& result, TClock::time_point now, TClock::time_point lineStart,
                               bool& gotBytes) {
  std::uint8_t buffer[kReadBuffer];
  const ssize_t count = read(FFd, buffer, ReadChunk());
  if (count < 0) {
    if (Retryable(errno)) return true;
    result = LineError("read", errno);
    return false;
  }
  if (count == 0) {
    result = LineError("read", EPIPE);
    result.Cause.text = "the line was closed";
    return false;
  }
  gotBytes = true;
  FWatchUntil = {};
  auto repliesFrom = now;
  if (FPaceBaud > 0) {
    // A byte is 10 bits on the line: start, 8 data, stop. The board answers
    // only once the last byte of the chunk would have arrived.
    const auto lineTime = std::chrono::microseconds(count * 10'000'000LL / FPaceBaud);
    FPaceNext = std::max(FPaceNext, lineStart) + lineTime;
    FLineBusy = true;
    repliesFrom = FPaceNext;
  }
  // A change posted before these bytes were written must answer them: it
  // may have come after this pass looked at the wake pipe.
  RunPosted();
  Schedule(FBoard.Feed(buffer, static_cast<std::size_t>(count), Ms(now)), repliesFrom);
  return true;
}

void TBoardLine::Schedule(std::vector<TBoardOutput> outputs, TClock::time_point from) {
  auto base = from;
  for (auto& output : outputs) {
    const std::size_t size = output.Bytes.size();
    if (FPendingBytes + size > kMaxPendingReplyBytes) {
      if (OnOverrun) OnOverrun(output.Bytes);
      continue;
    }
    auto due = base + std::chrono::milliseconds(output.DelayMs);
    if (!FQueue.empty()) due = std::max(due, FQueue.back().Due);
    FQueue.push_back({due, std::move(output), 0});
    FPendingBytes += size;
    base = due;
  }
}

bool TBoardLine::WriteDue(TClock::time_point now, TLineResult& result, bool& hungUp) {
  while (!FQueue.empty() && FQueue.front().Due <= now) {
    TPending& head = FQueue.front();
    if (head.Output.Kind == TBoardOutput::TKind::HangUp) {
      hungUp = true;
      return true;
    }
    const auto& bytes = head.Output.Bytes;
    const ssize_t written = write(FFd, bytes.data() + head.Offset, bytes.size() - head.Offset);
    if (written < 0) {
      if (Retryable(errno)) return true;
      result = LineError("write", errno);
      return false;
    }
    head.Offset += static_cast<std::size_t>(written);
    FPendingBytes -= static_cast<std::size_t>(written);
    if (FPaceBaud > 0) FWatchUntil = now + kWatchAfterReply;
    if (head.Offset < bytes.size()) return true;
    FQueue.pop_front();
  }
  return true;
}

namespace {

// To the microsecond: a millisecond's rounding would cost a fast line a
// tenth of its rate. Rounded up, so the wake-up is never early.
timespec Until(TBoardLine::TClock::time_point wake, TBoardLine::TClock::time_point now) {
  if (wake <= now) return timespec{0, 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count();
  const long long us = (ns + 999) / 1000;
  return timespec{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
}

}  // namespace

TBoardLine::TWaitPlan TBoardLine::Plan(TClock::time_point now) const {
  TWaitPlan plan;
  const bool paced = FPaceBaud > 0 && now < FPaceNext;
  if (!paced) plan.LineEvents |= POLLIN;
  auto wake = TClock::time_point::max();
  if (!FQueue.empty()) {
    // A reply due by now that Serve could not write waits for room.
    if (FQueue.front().Due <= now) {
      plan.LineEvents |= POLLOUT;
    } else {
      wake = FQueue.front().Due;
    }
  }
  if (paced) {
    wake = std::min(wake, FPaceNext);
  } else if (const auto stall = FBoard.StallDeadlineMs()) {
    // One past the deadline, when Idle() abandons the picture.
    wake = std::min(wake, FStart + std::chrono::milliseconds(*stall + 1));
  }
  if (wake != TClock::time_point::max()) plan.Timeout = Until(wake, now);
  // Paced, after a reply: watched without sleeping long (see kWatchAfterReply).
  const bool watching = FPaceBaud > 0 && !paced && now < FWatchUntil;
  if (watching && (!plan.Timeout || plan.Timeout->tv_sec > 0 || plan.Timeout->tv_nsec > kWatchStep.tv_nsec)) {
    plan.Timeout = kWatchStep;
  }
  return plan;
}

}  // namespace lcdpic::board
