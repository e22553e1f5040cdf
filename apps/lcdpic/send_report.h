// What `lcdpic send` tells its user: the plan (payload and line time) and a
// progress bar per picture on a terminal (percentage, bytes, kB/s, time
// left), plain lines otherwise, or JSON lines for GUIs and scripts
// (link_test_failed, start, progress, picture_done, picture_failed, line_error, done;
// the rate in bytes per second; a failure's kind and details as fields).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "protocol/failure.h"

namespace lcdpic::cli {

struct TPictureJob {
  std::string File;
  int Number = 0;
  std::int32_t Bytes = 0;
};

// How a send ended, for its summary.
struct TSendSummary {
  int Sent = 0;
  int Failed = 0;
  // Pictures whose turn never came: the port was lost or the run stopped
  // before them.
  int NotTried = 0;
  // Of those sent, how many went without checking: on the line, but not
  // confirmed by the board.
  int Unconfirmed = 0;
  bool Interrupted = false;
};

class TSendReport {
 public:
  virtual ~TSendReport() = default;
  // A file left out before sending (missing, not loadable, or of another
  // size).
  virtual void Refused(const std::string& file, const std::string& message) = 0;
  // Before the first picture: what is to go and how long the line needs
  // for it at the baud rate, pauses apart.
  virtual void Plan(int pictures, std::int64_t bytes, std::int32_t baud, int pauseMs) = 0;
  virtual void Start(const TPictureJob& job, int attempt) = 0;
  virtual void Progress(const TPictureJob& job, std::int32_t sent, std::int32_t total) = 0;
  // The picture went out whole; `confirmed` when the board acknowledged
  // it, false when checking was off and only its last byte leaving the
  // port says so.
  virtual void Done(const TPictureJob& job, bool confirmed) = 0;
  // Why the picture failed: its kind and details, the system's reason when
  // there was one.
  virtual void Failed(const TPictureJob& job, int attempt, bool retrying, const protocol::TFailure& failure) = 0;
  // A framing, parity or overrun error on the line (the bits of
  // ReceiveErrorText).
  virtual void LineError(std::uint32_t errors) = 0;
  // The link test before the first picture failed; nothing is sent.
  virtual void LinkTestFailed(const protocol::TFailure& failure) = 0;
  virtual void Finished(const TSendSummary& summary) = 0;
};

std::unique_ptr<TSendReport> MakeJsonReport(std::ostream& out);
// Progress and results on `out`, the lines of files refused and pictures
// failed on `err`. `terminal`: redraw one progress bar line in place.
std::unique_ptr<TSendReport> MakeTextReport(std::ostream& out, std::ostream& err, bool terminal);

}  // namespace lcdpic::cli
