// A board session: one serial port and the board behind it, served by a
// thread of its own. The session's thread makes and owns the comm device
// (its notices belong to the thread that owns it), opens and closes the
// port, runs the link test and the download run; every wait there handles
// that thread's notices only. The window and the command line talk to it by
// messages and hear from it by events, so neither ever waits inside a
// transfer and nothing re-enters them.
//
// Thread contract:
// - The owner (any one thread) calls the public functions. Each posts a
//   command and returns at once; commands are taken in the order posted.
//   Stop, StopAfterPicture, Answer and ChangeRow act even in the middle of
//   a run (inside its waits); Open, Close, TestLink and StartRun wait their
//   turn until the session is idle.
// - Events are handed to the sink on the session's thread, in order. The
//   sink must not block; a front end passes them to its own thread (the
//   window posts them into its event loop, the command line into a queue its
//   main thread waits on). The sink may post commands.
// - What the session and its owner share is the command queue (under a
//   lock) and a wake-up notice; a run's rows are a snapshot handed over with
//   StartRun, the run never reads the front end's rows.
// - Destroying the session stops what it is doing (a question open is
//   answered Cancel), closes the port and joins the thread: signal, wake,
//   join. No event comes after the destructor has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "download/link_test.h"
#include "download/picture_at_turn.h"
#include "download/run_defaults.h"
#include "pictures/panel_fit.h"
#include "protocol/failure.h"
#include "protocol/lcd_size.h"
#include "serial/open_report.h"

namespace lcdpic::download {

// One row of a run as the front end hands it over.
struct TRunRow {
  std::string Path;
  std::int32_t Number = 0;  // the board gets its low 8 bits
  bool Ticked = true;
  // What the front end shows of the file; when given, a file found changed
  // at its turn is reported (RowFacts) so the front end can show it as it is.
  std::optional<TFileFacts> Facts;
  // A row that cannot go, found so by its source at its turn: the name to
  // report it under and why (a list's bad record, a listed file gone).
  std::string Refusal;
  std::string RefusedName;
  // The source names a file that is no picture: the run skips it.
  bool NotAPicture = false;
};

// Where a run's rows come from; read on the session's thread only, each row
// when its turn comes.
class TRunRows {
 public:
  virtual ~TRunRows() = default;
  virtual int Count() const = 0;
  virtual TRunRow At(int row) = 0;
  // Read for every row as the run starts, so a source that reads its rows
  // at their turn answers without reading them.
  virtual bool InitiallyTicked(int row) { return At(row).Ticked; }
};

// The usual source: the rows as they were when the run started.
class TRunRowList final : public TRunRows {
 public:
  explicit TRunRowList(std::vector<TRunRow> rows) : FRows(std::move(rows)) {}
  int Count() const override { return static_cast<int>(FRows.size()); }
  TRunRow At(int row) override { return FRows[static_cast<std::size_t>(row)]; }
  bool InitiallyTicked(int row) override { return FRows[static_cast<std::size_t>(row)].Ticked; }

 private:
  std::vector<TRunRow> FRows;
};

struct TRunRequest {
  std::shared_ptr<TRunRows> Rows;
  protocol::TLcdSize Panel;
  pictures::TFitOptions Fit;
  bool LinkTested = false;  // the front end's record of a passed link test
  bool WaitBack = true;
  std::int32_t PacketBytes = kPacketBytes;
  std::uint32_t AckLimitMs = protocol::kAckTimeoutMs;
  std::uint32_t PauseMs = kPicturePauseMs;
};

// The answer to the retry question of a failed picture.
enum class TRetryAnswer {
  Retry,   // send it again from its header
  Cancel,  // end the run
  Skip,    // give it up and go on with the next picture
};

enum class TSessionEventKind {
  Opened,           // Ok; Open: the open's report
  Closed,           // the port was closed on request
  PortLost,         // the line went away and the session closed the port; Open.Path, Cause
  LineError,        // framing, parity or overrun on the line: LineErrors
  LinkTested,       // Failure (Kind None: the board echoed the code)
  RunStarted,       // the run is under way (sending)
  Percent,          // Row's bar: Percent (0 on reset)
  PictureStarting,  // Row, Attempt; Picture: the picture in hand
  Progress,         // Row, Sent, Total
  PictureDone,      // Row went out whole
  RowRefused,       // Row's file could not go at its turn: Refusal, Reason, Size, RefusedName
                    // (Refusal NotAPicture with no Reason: a source's row skipped as no picture)
  RowFacts,         // Row's file changed since the snapshot: Facts
  Question,         // Row failed for Failure: answer with Answer()
  PictureFailed,    // Row failed for Failure and was given up (PortLost: the line went)
  RunEnded,         // Result; PortLost when the line went during the run
};

struct TSessionEvent {
  TSessionEventKind Kind{};
  int Row = -1;
  std::int32_t Number = 0;  // the row's number at its turn
  int Attempt = 0;
  int Percent = 0;
  std::int32_t Sent = 0;
  std::int32_t Total = 0;
  bool Ok = false;
  bool PortLost = false;
  serial::TOpenReport Open;
  platform::OsError Cause;
  std::uint32_t LineErrors = 0;
  protocol::TFailure Failure;
  TRunResult Result = TRunResult::Finished;
  std::shared_ptr<const pictures::TFileInfo> Picture;
  std::string Path;  // Question, PictureFailed, RowRefused: the row's file
  TTurnRefusal Refusal = TTurnRefusal::None;
  std::string Reason;
  std::string RefusedName;
  pictures::TPictureSize Size;
  std::optional<TFileFacts> Facts;
};

using TSessionSink = std::function<void(TSessionEvent)>;

// The session's own limits; tests shorten them.
struct TSessionLimits {
  TLinkTestLimits LinkTest;
  std::uint32_t StallMs = 0;        // 0: the device's own
  std::uint32_t HangupSettleMs = 0;  // 0: the device's own
};

class TSessionRun;

class TBoardSession {
 public:
  // Starts the thread and returns once it is ready for commands.
  explicit TBoardSession(TSessionSink sink, TSessionLimits limits = {});
  ~TBoardSession();
  TBoardSession(const TBoardSession&) = delete;
  TBoardSession& operator=(const TBoardSession&) = delete;

  // Opens `port` at `baud`, writing each frame in pieces with `sendDelayMs`
  // after each; answered by Opened. Open on an open port answers Ok at once.
  void Open(std::string port, std::int32_t baud, std::int32_t sendDelayMs = kSendDelayMs);
  // Answered by Closed; during a run it stops the run first.
  void Close();
  // The link test for the panel `code` (with its one retry); LinkTested.
  void TestLink(std::uint8_t code);
  // The download run over the request's rows; RunStarted, the rows' events
  // and RunEnded. A run that cannot start answers RunEnded with PortClosed,
  // NotTested or NothingTicked.
  void StartRun(TRunRequest request);
  // Ends the picture in hand at once and the run with it (Stopped).
  void Stop();
  // Ends the run once the picture in hand is through, without cutting it.
  void StopAfterPicture();
  // Answers the open Question.
  void Answer(TRetryAnswer answer);
  // The front end changed a row of the run under way: the new number and
  // tick count from the row's turn on.
  void ChangeRow(int row, std::int32_t number, bool ticked);

 private:
  friend class TSessionRun;
  struct TState;
  std::unique_ptr<TState> FState;
};

}  // namespace lcdpic::download
