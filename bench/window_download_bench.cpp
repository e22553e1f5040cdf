// Transfer efficiency of the window's download run (offscreen) against
// `lcdpic-board --pace-baud B`: one ticked picture, the window's own
// settings (acknowledgements checked, 1024-byte packets, its pause after
// the header), the operator scripted. The time runs from the press of the
// send button to the row's cell showing 100, which the run reports right
// after the last acknowledgement; the second's pause after the picture is
// not part of the transfer.
// efficiency = payload bytes / (that time x B / 10), as for the transfer
// benchmark.
//
// Single runs on a shared or virtual machine vary by several points; run
// with --benchmark_repetitions=3 --benchmark_report_aggregates_only=true and
// read the medians.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <QAction>
#include <QComboBox>
#include <chrono>
#include <optional>
#include <string>

#include "bmp_builder.h"
#include "board_process.h"
#include "pictures/file_info.h"
#include "serial/comm_device.h"
#include "temp_dir.h"
#include "window/dialogs.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"
#include "window/main_window.h"

namespace lcdpic::window {
namespace {

using TClock = std::chrono::steady_clock;

// Counts the boxes the window shows and answers every one with OK (or
// Cancel, for the retry question): a run that needs an answer has failed.
class TBenchDialogs : public TDialogs {
 public:
  TMsgAnswer ShowMessage(const TMessageRequest& request) override {
    Texts << request.Text;
    return request.Buttons == TMsgButtons::OkCancel ? TMsgAnswer::Cancel : TMsgAnswer::Ok;
  }
  QStringList AskFiles(const TFileDialogRequest&) override { return Files; }

  QStringList Files;
  QStringList Texts;
};

bool Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  if (index < 0) return false;
  box->setCurrentIndex(index);
  emit box->activated(index);
  return true;
}

void WindowDownloadRun(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  testing::TTempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  testing::TBoardProcess board;
  const std::string port =
      board.Start({LCDPIC_BOARD, "--name", "bench-window", "--panel",
                   std::to_string(width) + "x" + std::to_string(height), "--pace-baud", std::to_string(baud)});
  if (port.empty()) {
    state.SkipWithError("lcdpic-board announced no port");
    return;
  }

  TBenchDialogs dialogs;
  dialogs.Files = {QString::fromStdString(dir.Write("bench.bmp", testing::GradientBmp24(width, height)))};
  TFrmMain window(&dialogs, [port] { return std::vector<std::string>{port}; });
  const TFrmMainUi& ui = window.Ui();
  const bool chosen = Choose(ui.cbbLcdSize, QStringLiteral("%1 X %2").arg(width).arg(height)) &&
                      Choose(ui.cbbBandRate, QString::number(baud)) &&
                      Choose(ui.cbbComPort, QString::fromStdString(port));
  ui.ActComTest->trigger();
  ui.ActFileAdd->trigger();
  TFileListWidget& list = *ui.ctlFileList;
  if (!chosen || window.CommDevice().BaudRate() != baud || list.RowCount() != 1 || dialogs.Texts.size() != 1) {
    state.SkipWithError("the window did not get ready to send");
    board.Stop(SIGTERM);
    return;
  }
  const int progress = list.FindColumn(u"ColSendProcess");
  std::optional<TClock::time_point> whole;
  QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &window, [&](const QModelIndex& from) {
    if (!whole && from.column() == progress && list.CellInt(0, progress) == 100) whole = TClock::now();
  });

  double seconds = 0, bytes = 0;
  for (auto _ : state) {
    whole.reset();
    // A run unticks the rows it sent.
    list.SetCellBool(0, list.FindColumn(u"ColChk"), true);
    const auto start = TClock::now();
    ui.ActSendFile->trigger();
    if (!whole || dialogs.Texts.size() != 1) {
      state.SkipWithError("the picture did not go through");
      break;
    }
    seconds += std::chrono::duration<double>(*whole - start).count();
    const pictures::TPictureSize size = RowNode(list, 0)->FFacts.Size;
    bytes += static_cast<double>(size.Width) * size.Height * 2;
  }
  board.Stop(SIGTERM);
  state.counters["efficiency"] = bytes / seconds / (baud / 10.0);
  state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(WindowDownloadRun)
    ->ArgNames({"pace_baud", "width", "height"})
    ->Args({921600, 320, 240})
    ->Args({921600, 800, 480})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lcdpic::window
