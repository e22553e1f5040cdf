/*
 * Runs a piece of work in a forked child held to address-space and processor-time limits, and
 * reports how it went through a pipe. The child resets its resident peak, sets the limits, runs
 * the work, then writes one line of "peak-growth bytes-read" followed by the result, and leaves
 * with _exit. The parent reads the pipe to its end, waits for the child, and parses that first
 * line. Under AddressSanitizer no address-space limit is set, and resident memory is reported as
 * not the work's own.
 */
#include "limited_child.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#define LCDPIC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LCDPIC_TEST_ASAN 1
#endif
#endif

namespace lcdpic::testing {
namespace {

// The number after "key:" in a /proc/self file.
std::uint64_t ProcValue(const char* file, const std::string& key) {
  std::ifstream status(file);
  for (std::string line; std::getline(status, line);) {
    // A prefix test on "key:", so only the exact key matches; a missing file or key gives 0.
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(key.size() + 1));
    std::uint64_t value = 0;
    fields >> value;
    return value;
  }
  return 0;
}

// A "Vm...:" line of /proc/self/status, in bytes.
std::size_t StatusBytes(const std::string& key) { return ProcValue("/proc/self/status", key) * 1024; }

// What the process's reads have returned so far (the system counts it).
std::uint64_t BytesReadSoFar() { return ProcValue("/proc/self/io", "rchar"); }

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A failed write gives up, leaving the parent a short or empty message.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void RunChild(int fd, const std::function<std::string()>& work, const TLimits& limits) {
  // The peak starts again from here (VmHWM back to VmRSS).
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::size_t start = StatusBytes("VmRSS");
#ifndef LCDPIC_TEST_ASAN
  // The soft limit is the current address space plus the allowance; the hard limit stays
  // unlimited.
  const rlimit space{StatusBytes("VmSize") + limits.MoreAddressSpace, RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &space);
#endif
  // Past the soft limit the child gets SIGXCPU, which kills it by default, so the parent sees a
  // signal.
  const rlimit cpu{static_cast<rlim_t>(limits.CpuSeconds), static_cast<rlim_t>(limits.CpuSeconds) + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  std::string result;
  const std::uint64_t readBefore = BytesReadSoFar();
  try {
    result = work();
  } catch (const std::exception& e) {
    result = std::string("exception: ") + e.what();
  }
  const std::uint64_t read = BytesReadSoFar() - readBefore;
  const std::size_t peak = StatusBytes("VmHWM");
  // Guards against resident memory ending below its start, which would wrap the unsigned
  // difference.
  WriteAll(fd, std::to_string(peak > start ? peak - start : 0) + " " + std::to_string(read) + "\n" + result);
  ::close(fd);
  ::_exit(0);
}

}  // namespace

bool ResidentMemoryIsTheWorks() {
#ifdef LCDPIC_TEST_ASAN
  return false;
#else
  return true;
#endif
}

TLimitedOutcome RunLimited(const std::function<std::string()>& work, const TLimits& limits) {
  TLimitedOutcome outcome;
  int fds[2];
  if (::pipe(fds) != 0) {
    outcome.HowItEnded = "no pipe";
    return outcome;
  }
  // Flushes before the fork so buffered output is not written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    outcome.HowItEnded = "no fork";
    return outcome;
  }
  if (child == 0) {
    ::close(fds[0]);
    RunChild(fds[1], work, limits);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reads to end of file before waiting, so a result larger than the pipe's buffer cannot leave
  // both sides stuck.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    outcome.HowItEnded = std::string("killed by ") + ::strsignal(WTERMSIG(status));
    return outcome;
  }
  const std::size_t newline = text.find('\n');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) {
    outcome.HowItEnded = "ended without an outcome";
    return outcome;
  }
  outcome.Finished = true;
  std::istringstream measures(text.substr(0, newline));
  measures >> outcome.PeakGrowth >> outcome.BytesRead;
  outcome.Result = text.substr(newline + 1);
  outcome.HowItEnded = "finished";
  return outcome;
}

}  // namespace lcdpic::testing
