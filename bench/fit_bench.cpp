// Making pictures the panel's, beside ImageMagick doing the same work.
//
// Goals: a 4000 x 3000 baseline JPEG to an 800 x 480 payload with
// --fit cover --dither diffusion takes at most a third of the time of
//   convert photo.jpg -resize 800x480^ -gravity center -extent 800x480
//           -dither FloydSteinberg -define bmp:subtype=RGB565 out.bmp
// run in the same way, with a peak memory under 64 MB; a 1920 x 1080 PNG
// with alpha made a 320 x 240 picture with --fit contain in under 30 ms of
// processor time. The largest picture a load accepts, a 4096 x 4096 BMP of
// 32 bits, turned a quarter and written as payload, preview and BMP, peaks
// under 200 MiB, the memory a load promises.
//
// Both programs run as child processes, start-up included, timed by the
// wall clock; the counters add each child's processor time and peak
// resident memory. ImageMagick comes from bench/setup_fit_bench.sh; without
// it its benchmark is skipped.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "pictures/file_info.h"
#include "png_writer.h"
#include "temp_dir.h"

extern char** environ;

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;

// Debian's ImageMagick by its full path: a convert found first on PATH may
// be something else of the same name.
constexpr const char* kImageMagick = "/usr/bin/convert";

// Smooth light and colour with fine grain and hard edges, so the JPEG
// holds what a photo holds. Written a row at a time: the benchmark's own
// process must stay small, because a child started from it counts the
// parent's peak memory as its own (Linux keeps it across the exec).
void WritePhotoJpeg(const std::string& path, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> rgb;
  unsigned seed = 1;
  for (int y = 0; y < height; ++y) {
    rgb.clear();
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = static_cast<int>((seed >> 16) % 17) - 8;
      const double light = 0.5 + 0.5 * std::sin(x * 0.0021) * std::cos(y * 0.0033);
      const bool edge = ((x / 250) + (y / 250)) % 2 == 0;
      const auto channel = [&](double base) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(base * light) + grain + (edge ? 20 : -20), 0, 255));
      };
      rgb.insert(rgb.end(), {channel(255.0 * x / width), channel(255.0 * y / height), channel(180.0)});
    }
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// A screenshot with transparency: flat panels, a gradient, text-like
// specks, and alpha from opaque to clear.
std::vector<std::uint8_t> ScreenshotRgba(int width, int height) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool panel = (x / 320 + y / 180) % 3 == 0;
      const bool speck = (x % 9 < 2) && (y % 14 < 9) && (x / 320) % 2 == 1;
      const auto red = static_cast<std::uint8_t>(panel ? 40 : x * 255 / width);
      const auto green = static_cast<std::uint8_t>(speck ? 20 : (panel ? 44 : y * 255 / height));
      const auto blue = static_cast<std::uint8_t>(panel ? 52 : 200);
      const auto alpha = static_cast<std::uint8_t>(y < height / 2 ? 255 : 255 - (x * 255 / width));
      rgba.insert(rgba.end(), {red, green, blue, alpha});
    }
  }
  return rgba;
}

const TTempDir& Folder() {
  static const TTempDir dir;
  return dir;
}

const std::string& Photo() {
  static const std::string path = [] {
    const std::string photo = (Folder().Path() / "photo.jpg").string();
    WritePhotoJpeg(photo, 4000, 3000);
    return photo;
  }();
  return path;
}

// Written a row at a time, like the photo.
const std::string& LargestBmp() {
  static const std::string path = [] {
    constexpr std::uint32_t kSide = 4096;
    constexpr std::uint32_t kPixelBytes = kSide * kSide * 4;
    const std::string bmp = (Folder().Path() / "largest.bmp").string();
    std::FILE* file = std::fopen(bmp.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + bmp);
    std::vector<std::uint8_t> head{'B', 'M'};
    for (std::uint32_t field : {54 + kPixelBytes, 0u, 54u, 40u, kSide, kSide}) {
      for (int i = 0; i < 4; ++i) head.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    }
    head.insert(head.end(), {1, 0, 32, 0});  // planes, bits per pixel
    head.resize(54, 0);                       // no compression, sizes and colours left to the reader
    std::fwrite(head.data(), 1, head.size(), file);
    std::vector<std::uint8_t> row(kSide * 4);
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 7 + y);
      std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
    return bmp;
  }();
  return path;
}

const std::string& Screenshot() {
  static const std::string path =
      Folder().Write("screenshot.png", EncodePng(1920, 1080, 4, ScreenshotRgba(1920, 1080)));
  return path;
}

struct TChildRun {
  int Status = -1;
  double Seconds = 0;     // wall clock
  double CpuSeconds = 0;  // user and system
  double PeakMiB = 0;     // resident
};

TChildRun RunChild(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  TChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int raw = 0;
  rusage usage{};
  wait4(pid, &raw, 0, &usage);
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

void TimeChild(benchmark::State& state, const std::vector<std::string>& args) {
  double cpu = 0;
  double peak = 0;
  for (auto _ : state) {
    const TChildRun run = RunChild(args);
    if (run.Status != 0) {
      state.SkipWithError((args[0] + " failed or is not installed (bench/setup_fit_bench.sh)").c_str());
      return;
    }
    state.SetIterationTime(run.Seconds);
    cpu += run.CpuSeconds;
    peak = std::max(peak, run.PeakMiB);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak;
}

void BM_LcdpicPhotoCoverDiffusion(benchmark::State& state) {
  TimeChild(state, {LCDPIC_CLI, "convert", Photo(), "--size", "800x480", "--fit", "cover", "--dither", "diffusion",
                    "-o", (Folder().Path() / "photo.rgb565").string()});
}

void BM_ImageMagickPhotoCoverDiffusion(benchmark::State& state) {
  TimeChild(state, {kImageMagick, Photo(), "-resize", "800x480^", "-gravity", "center", "-extent", "800x480", "-dither",
                    "FloydSteinberg", "-define", "bmp:subtype=RGB565", (Folder().Path() / "photo.bmp").string()});
}

void BM_LcdpicLargestBmpTurned(benchmark::State& state) {
  const fs::path out = Folder().Path();
  TimeChild(state, {LCDPIC_CLI, "convert", LargestBmp(), "--rotate", "90", "-o", (out / "largest.rgb565").string(),
                    "--preview", (out / "largest-preview.png").string(), "--bmp",
                    (out / "largest-panel.bmp").string()});
}

// In the benchmark's own process, for the processor time of the work alone.
void BM_PhotoCoverDiffusionInProcess(benchmark::State& state) {
  const pictures::TPanelFit fit{800, 480, {0, pictures::TFitMode::Cover, pictures::TDitherMode::Diffusion, {}}};
  for (auto _ : state) benchmark::DoNotOptimize(pictures::CreatePanelPicture(Photo(), fit));
}

void BM_ScreenshotPngContain(benchmark::State& state) {
  const pictures::TPanelFit fit{320, 240, {0, pictures::TFitMode::Contain, pictures::TDitherMode::None, {}}};
  for (auto _ : state) benchmark::DoNotOptimize(pictures::CreatePanelPicture(Screenshot(), fit));
}

BENCHMARK(BM_LcdpicPhotoCoverDiffusion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LcdpicLargestBmpTurned)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImageMagickPhotoCoverDiffusion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PhotoCoverDiffusionInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenshotPngContain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lcdpic::testing
