// The rows `lcdpic send` hands to the board session's run: the files named
// on the command line (numbered from --first-number), checked from their
// headers before anything is sent, or the records of a list file (with
// their stored numbers), read and checked each when its turn comes on the
// session's thread, so a list of any length starts at once and holds one
// record and one picture at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "download/board_session.h"
#include "download/list_file.h"
#include "pictures/file_info.h"
#include "protocol/lcd_size.h"
#include "send_report.h"

namespace lcdpic::cli {

// A picture the panel takes (of its size, or made so by the fit), as its
// header tells; not loaded yet.
struct TSendRow {
  std::string Path;
  std::int32_t Number = 0;
};

// What the check of one file found: the row, or why it cannot go, or that
// it is no picture (skipped, as the run skips it).
struct TSendCheck {
  std::unique_ptr<TSendRow> Row;
  std::string Refusal;
  bool NotAPicture = false;
};

// Checks one file from its header for the panel as `fit` makes it: a file
// that cannot be read and a picture that `fit` refuses (another size than
// the panel's, with the exact fit) are refused with the reason.
TSendCheck CheckSendFile(const std::string& path, std::int32_t number, protocol::TLcdSize panel,
                         const pictures::TFitOptions& fit);

// What every picture of a send puts on the line: the panel's payload.
std::int32_t PanelPayloadBytes(protocol::TLcdSize panel);

// The run's rows in order. Once handed to the session only its thread reads
// them.
class TSendRows : public download::TRunRows {
 public:
  // Every row is offered; the run leaves out what cannot go.
  bool InitiallyTicked(int) override { return true; }
  // The files reported and left out before the run.
  int Refused() const { return FRefused; }
  // What the line carries if every row goes.
  virtual std::int64_t PayloadBytes() const = 0;

 protected:
  int FRefused = 0;
};

// The files named on the command line, every one checked before anything
// is sent and only the pictures kept, numbered in order from `first`.
class TFileSendRows final : public TSendRows {
 public:
  TFileSendRows(std::vector<TSendRow> rows, int refused, protocol::TLcdSize panel);
  int Count() const override { return static_cast<int>(FRows.size()); }
  download::TRunRow At(int row) override;
  std::int64_t PayloadBytes() const override;
  // The last number given.
  int NumberPictures(int first);

 private:
  std::vector<TSendRow> FRows;
  protocol::TLcdSize FPanel;
};

// Checks every file before the run: a file refused is reported now, a file
// that is no picture named on standard error.
std::shared_ptr<TFileSendRows> CheckSendFiles(const std::vector<std::string>& paths, protocol::TLcdSize panel,
                                              TSendReport& report, const pictures::TFitOptions& fit = {});

// A list file's records, each read and checked at its turn: a bad record (no
// path, cut short, a number outside 1 to 255), a listed file that is gone or
// no regular file, and a picture the panel does not take come back refused
// with the reason (the run reports them then and leaves them out). Opening
// throws std::runtime_error with the reason when the file is no list file
// or cannot be read.
class TListSendRows final : public TSendRows {
 public:
  TListSendRows(const std::string& listPath, protocol::TLcdSize panel, const pictures::TFitOptions& fit = {});
  int Count() const override { return FCount; }
  download::TRunRow At(int row) override;
  // Every record as a panel's picture: what goes if all of them do.
  std::int64_t PayloadBytes() const override;

 private:
  std::string FListPath;
  download::TListFileReader FReader;
  protocol::TLcdSize FPanel;
  pictures::TFitOptions FFit;
  int FCount = 0;
};

}  // namespace lcdpic::cli
