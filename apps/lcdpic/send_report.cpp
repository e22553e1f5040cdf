/*
 * Two TSendReport implementations. TJsonReport writes each call as one JSON line, and TTextReport
 * writes lines for a person, with a bar redrawn in place when the output is a terminal. Both
 * restart their TTransferPace in Start, so the rate and time in Progress and Done are measured
 * from that attempt's start; Start must therefore come before a picture's Progress and Done. Each
 * keeps references to its streams, which must outlive it.
 */
#include "send_report.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <nlohmann/json.hpp>

#include "download/download_run.h"
#include "download/transfer_pace.h"
#include "failure_fields.h"
#include "json_line.h"
#include "progress_line.h"
#include "terminal_width.h"
#include "board_link.h"
#include "serial/comm_device.h"

namespace lcdpic::cli {

namespace {

using download::ProgressPercent;
using download::RateText;
using download::TTransferPace;
using TClock = TTransferPace::TClock;

// Example: 2.46 becomes 24.6, rounds to 25 and gives 2.5.
double Round1(double value) { return std::round(value * 10) / 10; }

// After a picture sent without checking: its last byte left the port, but
// the board said nothing.
constexpr const char* kUnconfirmedText = ", not confirmed by the board (checking off)";

class TJsonReport : public TSendReport {
 public:
  explicit TJsonReport(std::ostream& out) : FOut(out) {}

  void Refused(const std::string& file, const std::string& message) override {
    // A refused file has no number, and its kind is the fixed "refused" rather than a failure
    // kind's name.
    Emit({{"event", "picture_failed"}, {"file", file}, {"kind", "refused"}, {"error", message}});
  }
  // Scripts learn the sizes from the start events.
  void Plan(int, std::int64_t, std::int32_t, int) override {}
  void Start(const TPictureJob& job, int attempt) override {
    FPace.Restart(TClock::now());
    Emit({{"event", "start"}, {"file", job.File}, {"number", job.Number}, {"bytes", job.Bytes},
          {"attempt", attempt}});
  }
  void Progress(const TPictureJob& job, std::int32_t sent, std::int32_t total) override {
    const auto now = TClock::now();
    Emit({{"event", "progress"},
          {"number", job.Number},
          {"sent", sent},
          {"total", total},
          {"percent", ProgressPercent(sent, total)},
          {"bytes_per_second", std::lround(FPace.BytesPerSecond(sent, now))},
          {"seconds_left", Round1(FPace.SecondsLeft(sent, total, now))}});
  }
  void Done(const TPictureJob& job, bool confirmed) override {
    const auto now = TClock::now();
    Emit({{"event", "picture_done"},
          {"file", job.File},
          {"number", job.Number},
          {"bytes", job.Bytes},
          {"seconds", Round1(FPace.Seconds(now))},
          {"bytes_per_second", std::lround(FPace.BytesPerSecond(job.Bytes, now))},
          {"confirmed", confirmed}});
  }
  void Failed(const TPictureJob& job, int attempt, bool retrying, const protocol::TFailure& failure) override {
    nlohmann::ordered_json event = {{"event", "picture_failed"}, {"file", job.File}, {"number", job.Number},
                                    {"attempt", attempt},        {"retrying", retrying}};
    // Added after the base fields, so kind and error follow attempt and retrying in the line.
    AddFailureFields(event, failure);
    Emit(event);
  }
  void LineError(std::uint32_t errors) override {
    Emit({{"event", "line_error"}, {"error", serial::ReceiveErrorText(errors)}, {"errors", errors}});
  }
  void LinkTestFailed(const protocol::TFailure& failure) override {
    nlohmann::ordered_json event = {{"event", "link_test_failed"}};
    AddFailureFields(event, failure);
    Emit(event);
  }
  // The counts that are mostly 0 appear only when they are not.
  void Finished(const TSendSummary& summary) override {
    nlohmann::ordered_json event = {{"event", "done"}, {"sent", summary.Sent}, {"failed", summary.Failed}};
    if (summary.NotTried > 0) event["not_tried"] = summary.NotTried;
    if (summary.Unconfirmed > 0) event["unconfirmed"] = summary.Unconfirmed;
    // Unlike the counts above, "interrupted" is always present.
    event["interrupted"] = summary.Interrupted;
    Emit(event);
  }

 private:
  void Emit(const nlohmann::ordered_json& line) {
    // std::endl flushes each line, so a script reading a pipe gets every event as it happens.
    FOut << JsonLine(line) << std::endl;
  }

  std::ostream& FOut;
  TTransferPace FPace;
};

class TTextReport : public TSendReport {
 public:
  TTextReport(std::ostream& out, std::ostream& err, bool terminal) : FOut(out), FErr(err), FTerminal(terminal) {}

  void Refused(const std::string& file, const std::string& message) override {
    EndBar();
    FErr << "refused " << file << ": " << message << std::endl;
  }
  void Plan(int pictures, std::int64_t bytes, std::int32_t baud, int pauseMs) override {
    char line[200];
    std::snprintf(line, sizeof line, "%d picture%s, %lld bytes: about %.1f s on the line at %d baud", pictures,
                  pictures == 1 ? "" : "s", static_cast<long long>(bytes), download::LineSeconds(bytes, baud),
                  baud);
    FOut << line;
    // Example: 3 pictures with 500 ms pauses add ", plus 1.5 s of pauses".
    if (pauseMs > 0) FOut << ", plus " << Round1(pictures * pauseMs / 1000.0) << " s of pauses";
    FOut << std::endl;
  }
  void Start(const TPictureJob& job, int attempt) override {
    FPace.Restart(TClock::now());
    // Clearing FLastDraw lets the first Progress of this attempt draw at once.
    FLastDraw = {};
    if (attempt > 1) FOut << "retrying " << Name(job) << " (attempt " << attempt << ")" << std::endl;
    if (FTerminal) Draw(job, 0, job.Bytes);
  }
  void Progress(const TPictureJob& job, std::int32_t sent, std::int32_t total) override {
    // A redraw per packet would flood a slow terminal.
    const auto now = TClock::now();
    // Only a terminal gets the bar. The final update (sent equal to total) is always drawn, so the
    // bar ends full; the others are limited to one per 100 ms.
    if (!FTerminal || (sent < total && now - FLastDraw < std::chrono::milliseconds(100))) return;
    FLastDraw = now;
    Draw(job, sent, total);
  }
  void Done(const TPictureJob& job, bool confirmed) override {
    EndBar();
    const auto now = TClock::now();
    char line[160];
    std::snprintf(line, sizeof line, "sent %s: %d bytes in %.1f s (%s)", Name(job).c_str(), job.Bytes,
                  FPace.Seconds(now), RateText(FPace.BytesPerSecond(job.Bytes, now)).c_str());
    FOut << line << (confirmed ? "" : kUnconfirmedText) << std::endl;
  }
  void Failed(const TPictureJob& job, int attempt, bool retrying, const protocol::TFailure& failure) override {
    EndBar();
    FErr << "failed " << Name(job) << " (attempt " << attempt << (retrying ? ", retrying" : "")
         << "): " << failure.Text() << std::endl;
  }
  void LineError(std::uint32_t errors) override {
    EndBar();
    TellLineError(errors, FErr);
  }
  // The send's own line on standard error says it.
  void LinkTestFailed(const protocol::TFailure&) override {}
  void Finished(const TSendSummary& summary) override {
    EndBar();
    FOut << summary.Sent << " sent";
    if (summary.Unconfirmed > 0) {
      // When every sent picture is unconfirmed the count is left out: "5 sent (not confirmed
      // ...)"; otherwise "5 sent (2 not confirmed ...)".
      FOut << " (" << (summary.Unconfirmed == summary.Sent ? "" : std::to_string(summary.Unconfirmed) + " ")
           << "not confirmed by the board: checking was off)";
    }
    FOut << ", " << summary.Failed << " failed";
    if (summary.NotTried > 0) FOut << ", " << summary.NotTried << " not tried";
    FOut << (summary.Interrupted ? ", interrupted" : "") << std::endl;
  }

 private:
  static std::string Name(const TPictureJob& job) {
    char number[8];
    // The number is padded to three digits: 7 becomes "007".
    std::snprintf(number, sizeof number, "%03d", job.Number);
    return std::string(number) + " " + job.File;
  }

  void Draw(const TPictureJob& job, std::int32_t sent, std::int32_t total) {
    const auto now = TClock::now();
    const TProgressLine line{ProgressPercent(sent, total), sent, total, RateText(FPace.BytesPerSecond(sent, now)),
                             FPace.SecondsLeft(sent, total, now), Name(job)};
    // The width is asked for again at every redraw, and the flush puts the line out without a
    // newline.
    FOut << FitProgressLine(line, TerminalColumns()) << std::flush;
    FBarShown = true;
  }
  // Also keeps the order of the lines where both streams reach one screen.
  void EndBar() {
    // The bar's line ends in no newline, so without this the next text would continue on the bar's
    // row.
    if (FBarShown) FOut << '\n';
    FBarShown = false;
    // Flushing standard output before a message goes to standard error keeps the two in order on a
    // shared screen.
    FOut.flush();
  }

  std::ostream& FOut;
  std::ostream& FErr;
  bool FTerminal;
  bool FBarShown = false;
  TTransferPace FPace;
  TClock::time_point FLastDraw{};
};

}  // namespace

// The report holds a reference to `out`, so the stream must outlive the returned object.
std::unique_ptr<TSendReport> MakeJsonReport(std::ostream& out) { return std::make_unique<TJsonReport>(out); }

// With `terminal` false no progress is drawn; only the line-by-line messages appear.
std::unique_ptr<TSendReport> MakeTextReport(std::ostream& out, std::ostream& err, bool terminal) {
  return std::make_unique<TTextReport>(out, err, terminal);
}

}  // namespace lcdpic::cli
