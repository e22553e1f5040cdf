#include "send_report.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace lcdpic::cli {

namespace {

using TClock = std::chrono::steady_clock;

// Rate and time left of the picture being sent, from its start.
class TPace {
 public:
  void Restart() { FStart = TClock::now(); }
  double Seconds() const { return std::chrono::duration<double>(TClock::now() - FStart).count(); }
  double BytesPerSecond(std::int32_t sent) const {
    const double seconds = Seconds();
    return seconds > 0 ? sent / seconds : 0;
  }
  double SecondsLeft(std::int32_t sent, std::int32_t total) const {
    const double rate = BytesPerSecond(sent);
    return rate > 0 ? (total - sent) / rate : 0;
  }

 private:
  TClock::time_point FStart = TClock::now();
};

double Round1(double value) { return std::round(value * 10) / 10; }

class TJsonReport : public TSendReport {
 public:
  explicit TJsonReport(std::ostream& out) : FOut(out) {}

  void Refused(const std::string& file, const std::string& message) override {
    Emit({{"event", "picture_failed"}, {"file", file}, {"error", message}});
  }
  void Start(const TPictureJob& job, int attempt) override {
    FPace.Restart();
    Emit({{"event", "start"}, {"file", job.File}, {"number", job.Number}, {"bytes", job.Bytes},
          {"attempt", attempt}});
  }
  void Progress(const TPictureJob& job, std::int32_t sent, std::int32_t total) override {
    Emit({{"event", "progress"},
          {"number", job.Number},
          {"sent", sent},
          {"total", total},
          {"percent", ProgressPercent(sent, total)},
          {"bytes_per_second", std::lround(FPace.BytesPerSecond(sent))},
          {"seconds_left", Round1(FPace.SecondsLeft(sent, total))}});
  }
  void Done(const TPictureJob& job) override {
    Emit({{"event", "picture_done"}, {"file", job.File}, {"number", job.Number}, {"bytes", job.Bytes},
          {"seconds", Round1(FPace.Seconds())}});
  }
  void Failed(const TPictureJob& job, int attempt, bool retrying) override {
    Emit({{"event", "picture_failed"}, {"file", job.File}, {"number", job.Number}, {"attempt", attempt},
          {"retrying", retrying}});
  }
  void Finished(int sent, int failed, bool interrupted) override {
    Emit({{"event", "done"}, {"sent", sent}, {"failed", failed}, {"interrupted", interrupted}});
  }

 private:
  void Emit(const nlohmann::ordered_json& line) {
    // File names need not be valid UTF-8.
    FOut << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
  }

  std::ostream& FOut;
  TPace FPace;
};

class TTextReport : public TSendReport {
 public:
  TTextReport(std::ostream& out, bool terminal) : FOut(out), FTerminal(terminal) {}

  void Refused(const std::string& file, const std::string& message) override {
    FOut << "refused " << file << ": " << message << std::endl;
  }
  void Start(const TPictureJob& job, int attempt) override {
    FPace.Restart();
    FLastDraw = {};
    if (attempt > 1) FOut << "retrying " << Name(job) << " (attempt " << attempt << ")" << std::endl;
    if (FTerminal) Draw(job, 0, job.Bytes);
  }
  void Progress(const TPictureJob& job, std::int32_t sent, std::int32_t total) override {
    // A redraw per packet would flood a slow terminal.
    const auto now = TClock::now();
    if (!FTerminal || (sent < total && now - FLastDraw < std::chrono::milliseconds(100))) return;
    FLastDraw = now;
    Draw(job, sent, total);
  }
  void Done(const TPictureJob& job) override {
    EndBar();
    char line[160];
    std::snprintf(line, sizeof line, "sent %s: %d bytes in %.1f s (%.0f B/s)", Name(job).c_str(), job.Bytes,
                  FPace.Seconds(), FPace.BytesPerSecond(job.Bytes));
    FOut << line << std::endl;
  }
  void Failed(const TPictureJob& job, int attempt, bool retrying) override {
    EndBar();
    FOut << "failed " << Name(job) << " (attempt " << attempt << (retrying ? ", retrying" : "") << ")"
         << std::endl;
  }
  void Finished(int sent, int failed, bool interrupted) override {
    EndBar();
    FOut << sent << " sent, " << failed << " failed" << (interrupted ? ", interrupted" : "") << std::endl;
  }

 private:
  static std::string Name(const TPictureJob& job) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", job.Number);
    return std::string(number) + " " + job.File;
  }

  void Draw(const TPictureJob& job, std::int32_t sent, std::int32_t total) {
    constexpr int kWidth = 30;
    const int percent = ProgressPercent(sent, total);
    const int filled = percent * kWidth / 100;
    char line[200];
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%% %d/%d B %.1f KiB/s %4.0f s left  %s",
                  std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(), percent, sent,
                  total, FPace.BytesPerSecond(sent) / 1024, FPace.SecondsLeft(sent, total), Name(job).c_str());
    FOut << line << std::flush;
    FBarShown = true;
  }
  void EndBar() {
    if (FBarShown) FOut << '\n';
    FBarShown = false;
  }

  std::ostream& FOut;
  bool FTerminal;
  bool FBarShown = false;
  TPace FPace;
  TClock::time_point FLastDraw{};
};

}  // namespace

int ProgressPercent(std::int32_t sent, std::int32_t total) {
  if (total == 0) return 100;
  return static_cast<int>(std::ceil(static_cast<double>(sent) * 100 / total));
}

std::unique_ptr<TSendReport> MakeJsonReport(std::ostream& out) { return std::make_unique<TJsonReport>(out); }

std::unique_ptr<TSendReport> MakeTextReport(std::ostream& out, bool terminal) {
  return std::make_unique<TTextReport>(out, terminal);
}

}  // namespace lcdpic::cli
