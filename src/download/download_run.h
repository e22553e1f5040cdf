// The download run: every ticked picture row of a list goes to the board in
// list order through one picture transfer command, with per-row progress, a
// pause after each picture, a retry-or-cancel question after a failure, and
// a stop. The run's logic lives here once; the window and the command line
// are hosts that answer its questions and show its progress.
//
// Everything runs on the calling (window's) thread. The host's Sending()
// can only change while the transfer processes messages (its waits and the
// Progress call), or inside the host's own Pause().
#pragma once

#include <cstdint>
#include <string>

#include "protocol/constants.h"
#include "protocol/failure.h"

namespace lcdpic::pictures {
class TFileInfo;
class TImgFile;
}  // namespace lcdpic::pictures

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::download {

enum class TRunResult {
  PortClosed,     // the port is not open: nothing done
  NotTested,      // the link test has not passed: nothing done
  NothingTicked,  // no row ticked: progress reset, nothing sent
  Finished,       // every ticked picture row went out
  Cancelled,      // a failed picture was not retried
  Stopped,        // the host's Sending() was cleared: the run ended early
};

// Supplied by the window or the command line; every call comes on the run's
// thread. Rows are numbered from 0 in list order and must not change while
// the run lasts.
class TDownloadHost {
 public:
  virtual ~TDownloadHost() = default;
  virtual int RowCount() const = 0;
  virtual bool IsTicked(int row) const = 0;
  // The row's entry; only picture entries are sent.
  virtual const pictures::TFileInfo* Entry(int row) const = 0;
  // Read when the row's turn comes; the board gets its low 8 bits.
  virtual std::int32_t Number(int row) const = 0;
  // The window sets or clears sfSending here.
  virtual void SetSending(bool on) = 0;
  // False once a stop has cleared it.
  virtual bool Sending() const = 0;
  virtual void Focus(int row) = 0;
  // The row's percentage: 0 on reset, else the ceiling of the bytes sent.
  virtual void SetProgress(int row, int percent) = 0;
  // Each progress report, after its SetProgress (none when the total is 0);
  // the window processes its messages here, so a stop can come in.
  virtual void Progress(int row, std::int32_t sent, std::int32_t total) = 0;
  virtual void PictureStarting(int /*row*/, int /*attempt*/) {}
  // The picture went out whole (not called for a stopped one).
  virtual void PictureDone(int /*row*/) {}
  // A picture failed for `failure` (its kind, details and the system's
  // reason when there was one): true sends it again from its header, false
  // ends the run (Cancelled).
  virtual bool AskRetry(int row, const pictures::TImgFile& picture, const protocol::TFailure& failure) = 0;
  // After every successful picture, the last one included. The window
  // sleeps 1000 ms without processing messages.
  virtual void Pause() = 0;
};

struct TRunSettings {
  bool PortOpen = false;
  bool LinkTested = false;
  bool WaitBack = true;
  std::int32_t SendLen = 1024;
  // How long each acknowledgement may take; tests shorten it.
  std::uint32_t AckLimitMs = protocol::kAckTimeoutMs;
};

// In this order: port open, link tested, every row's progress reset to 0
// while the ticks are noted, nothing ticked, SetSending(true), one
// TSendImgCmd for the whole run, the loop over ticked picture rows,
// SetSending(false). Returns why it ended.
TRunResult DownloadRun(serial::TCommDevice& device, TDownloadHost& host, const TRunSettings& settings);

// The ceiling of sent x 100 / total, the product taken as a 32-bit integer
// and the quotient as a real number; 0 of 0 counts as whole (100).
int ProgressPercent(std::int32_t sent, std::int32_t total);

}  // namespace lcdpic::download
