// Transfer efficiency against `lcdpic-board --pace-baud B`, which takes bytes
// no faster than a line of B baud and acknowledges at once:
// efficiency = payload bytes / (seconds from header to last acknowledgement
// x B / 10), the share of the line's byte rate the transfer uses.
//
// - Transfer: one picture through TSendImgCmd with checking, 1024-byte
//   packets and the 10 ms pause after the header, as `lcdpic send` and the
//   window send it; cpu_share is the tool's processor time (all threads)
//   over the wall time of the transfer.
// - BareClient: the same bytes written straight to the port, each packet
//   only after the acknowledgement of the last; what the emulator's pacing
//   allows at best, so that the transfer's figure can be trusted.
//
// Single runs on a shared or virtual machine vary by several points; run
// with --benchmark_repetitions=3 --benchmark_report_aggregates_only=true and
// read the medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "board_process.h"
#include "pictures/file_info.h"
#include "protocol/send_img_cmd.h"
#include "serial/comm_device.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

using TClock = std::chrono::steady_clock;

constexpr int kPacket = 1024;
constexpr std::int32_t kSendDelayMs = 10;  // the window's and `lcdpic send`'s

std::unique_ptr<pictures::TFileInfo> Picture(const TTempDir& dir, int width, int height) {
  return pictures::CreateFileInfo(dir.Write("bench.bmp", GradientBmp24(width, height)));
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TBench {
  int PaceBaud;
  int Width;
  int Height;
  TTempDir Dir;
  TBoardProcess Board;
  std::string Port;

  explicit TBench(benchmark::State& state)
      : PaceBaud(static_cast<int>(state.range(0))),
        Width(static_cast<int>(state.range(1))),
        Height(static_cast<int>(state.range(2))) {
    setenv("XDG_RUNTIME_DIR", Dir.Path().c_str(), 1);
    Port = Board.Start({LCDPIC_BOARD, "--name", "bench-board", "--panel",
                        std::to_string(Width) + "x" + std::to_string(Height), "--pace-baud",
                        std::to_string(PaceBaud)});
    if (Port.empty()) state.SkipWithError("lcdpic-board announced no port");
  }
  ~TBench() { Board.Stop(SIGTERM); }

  void Report(benchmark::State& state, double bytes, double seconds) const {
    state.counters["efficiency"] = bytes / seconds / (PaceBaud / 10.0);
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
  }
};

void Transfer(benchmark::State& state) {
  TBench bench(state);
  if (bench.Port.empty()) return;
  const auto entry = Picture(bench.Dir, bench.Width, bench.Height);
  serial::TCommDevice device("", false);
  device.SetBaudRate(bench.PaceBaud);
  device.SetSendDelay(kSendDelayMs);
  if (!device.OpenPort(bench.Port)) {
    state.SkipWithError("cannot open the board's port");
    return;
  }
  protocol::TSendImgCmd command(device);
  command.FFileInfo = static_cast<const pictures::TImgFile*>(entry.get());
  command.FImgIndex = 1;
  command.FWaitBack = true;
  command.FSendLen = kPacket;

  double seconds = 0, cpu = 0, bytes = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto start = TClock::now();
    const bool sent = command.Execute();
    seconds += std::chrono::duration<double>(TClock::now() - start).count();
    cpu += CpuSeconds() - cpuStart;
    if (!sent) {
      state.SkipWithError("the transfer failed");
      break;
    }
    bytes += static_cast<double>(entry->FPayload.size());
  }
  device.ClosePort();
  bench.Report(state, bytes, seconds);
  state.counters["cpu_share"] = cpu / seconds;
}

// The port in raw mode, blocking, as a minimal client would open it.
int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AwaitAck(int fd) {
  pollfd p{fd, POLLIN, 0};
  std::uint8_t byte = 0;
  return poll(&p, 1, 2000) == 1 && read(fd, &byte, 1) == 1;
}

void BareClient(benchmark::State& state) {
  TBench bench(state);
  if (bench.Port.empty()) return;
  const int fd = OpenRaw(bench.Port);
  if (fd < 0) {
    state.SkipWithError("cannot open the board's port");
    return;
  }
  const std::vector<std::uint8_t> payload(static_cast<std::size_t>(bench.Width) * bench.Height * 2, 0x55);
  const std::uint8_t header[] = {0xAA, 0x06, 0x01,
                                 static_cast<std::uint8_t>(bench.Width), static_cast<std::uint8_t>(bench.Width >> 8),
                                 static_cast<std::uint8_t>(bench.Height), static_cast<std::uint8_t>(bench.Height >> 8),
                                 0xCC, 0x33, 0xC3, 0x3C};
  double seconds = 0, bytes = 0;
  for (auto _ : state) {
    const auto start = TClock::now();
    bool ok = WriteAll(fd, header, sizeof header) && AwaitAck(fd);
    for (std::size_t sent = 0; ok && sent < payload.size(); sent += kPacket) {
      const std::size_t n = std::min<std::size_t>(kPacket, payload.size() - sent);
      ok = WriteAll(fd, payload.data() + sent, n) && AwaitAck(fd);
    }
    seconds += std::chrono::duration<double>(TClock::now() - start).count();
    if (!ok) {
      state.SkipWithError("the board did not acknowledge");
      break;
    }
    bytes += static_cast<double>(payload.size());
  }
  close(fd);
  bench.Report(state, bytes, seconds);
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pace_baud", "width", "height"});
  for (const int baud : {921600, 128000, 115200}) {
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{800, 480}}) b->Args({baud, w, h});
  }
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BareClient)->Apply(Cases);
BENCHMARK(Transfer)->Apply(Cases);

}  // namespace
}  // namespace lcdpic::testing
