// Transfer efficiency of one 320 x 240 picture with checking, as the window
// sends it, to `lcdpic-board --pace-baud B` acknowledging at once:
// efficiency = payload bytes / elapsed seconds / (B / 10), the share of the
// line's byte rate the transfer uses. The unpaced run (B = 0) shows the
// fixed cost per 1024-byte packet that no line rate removes. No goal yet:
// this is the baseline.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "bmp_builder.h"
#include "board_process.h"
#include "pictures/file_info.h"
#include "protocol/send_img_cmd.h"
#include "serial/comm_device.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kPackets = kWidth * kHeight * 2 / 1024;
// The pseudo-terminal ignores the rate; the board's pacing stands in for it.
constexpr std::int32_t kToolBaud = 128000;

std::unique_ptr<pictures::TFileInfo> Picture(const TTempDir& dir) {
  TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    auto& row = layout.Rows.emplace_back();
    for (int x = 0; x < kWidth; ++x) {
      row.insert(row.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x ^ y)});
    }
  }
  return pictures::CreateFileInfo(dir.Write("bench.bmp", BuildBmp(layout)));
}

void TransferEfficiency(benchmark::State& state) {
  const int paceBaud = static_cast<int>(state.range(0));
  TTempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  TBoardProcess board;
  const std::string port =
      board.Start({LCDPIC_BOARD, "--name", "bench-board", "--pace-baud", std::to_string(paceBaud)});
  if (port.empty()) {
    state.SkipWithError("lcdpic-board announced no port");
    return;
  }
  const auto entry = Picture(dir);
  serial::TCommDevice device("", false);
  device.FBaudRate = kToolBaud;
  device.FSendDelay = 10;  // the window's
  if (!device.OpenPort(port)) {
    state.SkipWithError("cannot open the board's port");
    return;
  }
  protocol::TSendImgCmd command(device);
  command.FFileInfo = static_cast<const pictures::TImgFile*>(entry.get());
  command.FImgIndex = 1;
  command.FWaitBack = true;
  command.FSendLen = 1024;

  double seconds = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool sent = command.Execute();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!sent) {
      state.SkipWithError("the transfer failed");
      break;
    }
    bytes += static_cast<std::int64_t>(entry->FPayload.size());
  }
  device.ClosePort();
  board.Stop(SIGTERM);

  const double runs = static_cast<double>(state.iterations());
  state.counters["bytes_per_s"] = bytes / seconds;
  state.counters["ms_per_packet"] = seconds * 1000 / (runs * kPackets);
  if (paceBaud > 0) {
    state.counters["efficiency"] = bytes / seconds / (paceBaud / 10.0);
    state.counters["line_ms_per_packet"] = 1024 * 10 * 1000.0 / paceBaud;
  }
}

BENCHMARK(TransferEfficiency)
    ->ArgName("pace_baud")
    ->Arg(115200)
    ->Arg(921600)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lcdpic::testing
