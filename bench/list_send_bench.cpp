// `lcdpic send --list` with a list of 1,000,000 records (258 MB) against
// lcdpic-board: how long from the start of the program to its first
// picture's start event, and the program's peak resident memory once that
// picture and the next have gone.
//
// Goals: the first picture starts within 2 s, and the peak stays under
// 50 MB: the records are read and checked each at its turn, so neither
// grows with the list's length. The list names one panel-sized picture
// with numbers 1 to 255 over and over; the board takes each picture at
// the pseudo-terminal's pace.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "board_process.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

constexpr int kRecords = 1'000'000;

const TTempDir& Folder() {
  static const TTempDir dir;
  return dir;
}

// 258-byte records written a block at a time, so the benchmark's own
// process stays small.
const std::string& LongList() {
  static const std::string path = [] {
    const std::string picture = Folder().Write("picture.bmp", GradientBmp24(320, 240));
    const std::string list = (Folder().Path() / "long.pls").string();
    std::ofstream out(list, std::ios::binary);
    std::vector<char> block;
    for (int i = 0; i < kRecords; ++i) {
      std::string record(258, '\0');
      record[0] = static_cast<char>(picture.size());
      record.replace(1, picture.size(), picture);
      record[256] = static_cast<char>(i % 255 + 1);
      block.insert(block.end(), record.begin(), record.end());
      if (block.size() >= (1u << 20) || i + 1 == kRecords) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
      }
    }
    if (!out) throw std::runtime_error("cannot write " + list);
    return list;
  }();
  return path;
}

// VmHWM of a running process, in MiB; 0 when it cannot be read.
double PeakMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void BM_LongListFirstPicture(benchmark::State& state) {
  const std::string list = LongList();
  TBoardProcess board;
  const std::string port = board.Start({LCDPIC_BOARD, "--panel", "320x240"});
  if (port.empty()) {
    state.SkipWithError("the board did not start");
    return;
  }
  double firstSeconds = 0;
  double peak = 0;
  for (auto _ : state) {
    TBoardProcess send;
    const auto start = std::chrono::steady_clock::now();
    send.Start({LCDPIC_CLI, "send", "--port", port, "--size", "320x240", "--no-test", "--pause-ms", "0", "--json",
                "--list", list});
    if (!send.WaitForOutput("\"event\":\"start\"", std::chrono::seconds(60))) {
      state.SkipWithError("no picture started");
      return;
    }
    firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(firstSeconds);
    send.WaitForOutput("\"number\":2,", std::chrono::seconds(60));
    peak = PeakMiB(send.Pid());
    send.Stop(SIGTERM);
  }
  state.counters["first_picture_s"] = firstSeconds;
  state.counters["peak_MiB"] = peak;
  board.Stop(SIGTERM);
}
BENCHMARK(BM_LongListFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lcdpic::testing
