// Adding 256 panel-sized pictures (800 x 600, half 24-bit BMP, half JPEG) to
// the window's picture list in one add, the operator scripted. Reports the
// time, the resident memory the add took at its peak and what the list
// still holds once the add is over. The rows keep their files' facts, not
// their pictures (each is loaded again when it is previewed or sent), so
// goal: the full list holds under 50 MiB, where the pictures themselves
// would take about 350 MiB.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QComboBox>
#include <fstream>
#include <string>

#include "bmp_builder.h"
#include "jpeg_writer.h"
#include "temp_dir.h"
#include "window/dialogs.h"
#include "window/file_list_widget.h"
#include "window/main_window.h"

namespace lcdpic::window {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPictures = 256;

// Answers the file dialog with the prepared files and every box with OK.
class TBenchDialogs : public TDialogs {
 public:
  TMsgAnswer ShowMessage(const TMessageRequest&) override {
    ++Messages;
    return TMsgAnswer::Ok;
  }
  QStringList AskFiles(const TFileDialogRequest&) override { return Files; }

  QStringList Files;
  int Messages = 0;
};

std::vector<std::uint8_t> PictureRgb(int seed) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / kWidth + seed));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / kHeight));
      rgb.push_back(static_cast<std::uint8_t>(((x / 8) ^ (y / 8)) * 37));
    }
  }
  return rgb;
}

QStringList WritePictures(const testing::TTempDir& dir) {
  const std::vector<std::uint8_t> rgb = PictureRgb(0);
  testing::TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      row.insert(row.end(), {p[2], p[1], p[0]});
    }
    layout.Rows.push_back(std::move(row));
  }
  const std::vector<std::uint8_t> bmp = testing::BuildBmp(layout);
  const std::vector<std::uint8_t> jpeg = testing::EncodeJpeg(kWidth, kHeight, 3, rgb, 90);
  QStringList files;
  for (int i = 0; i < kPictures; ++i) {
    const bool isBmp = i % 2 == 0;
    const std::string name = "p" + std::to_string(i) + (isBmp ? ".bmp" : ".jpg");
    files << QString::fromStdString(dir.Write(name, isBmp ? bmp : jpeg));
  }
  return files;
}

// Kibibytes from a line of /proc/self/status ("VmRSS:", "VmHWM:").
double StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
  }
  return 0;
}

// From here on the peak (VmHWM) counts from the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

constexpr double kGoalMiB = 50;

// One add in a fresh process: memory freed by an earlier add would stay with
// the allocator and hide part of the next one's cost.
void BM_AddPanelPictures(benchmark::State& state) {
  testing::TTempDir dir;
  TBenchDialogs dialogs;
  dialogs.Files = WritePictures(dir);
  TFrmMain window(&dialogs, [] { return std::vector<std::string>(); });
  QComboBox* sizes = window.Ui().CbbLcdSize;
  sizes->setCurrentIndex(sizes->findText(QStringLiteral("800 X 600")));
  window.CbbLcdSizeChange();

  double residentBefore = 0;
  double peak = 0;
  double held = 0;
  for (auto _ : state) {
    residentBefore = StatusKiB("VmRSS:");
    ResetPeak();
    window.Ui().ActFileAdd->trigger();
    peak = StatusKiB("VmHWM:");
    held = StatusKiB("VmRSS:");
  }
  const TFileListWidget& list = *window.Ui().LstFiles;
  if (list.RowCount() != kPictures || dialogs.Messages != 0) {
    state.SkipWithError("not every picture was added");
    return;
  }
  const double heldMiB = (held - residentBefore) / 1024;
  state.counters["peak_added_MiB"] = (peak - residentBefore) / 1024;
  state.counters["held_MiB"] = heldMiB;
  state.counters["goal_MiB"] = kGoalMiB;
  if (heldMiB >= kGoalMiB) state.SkipWithError("the list holds more than its goal");
}
BENCHMARK(BM_AddPanelPictures)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lcdpic::window
