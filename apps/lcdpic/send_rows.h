// The rows `lcdpic send` offers to the download run: the files named on the
// command line (numbered from --first-number), checked from their headers
// before anything is sent, or the records of a list file (with their stored
// numbers), read and checked each when its turn comes, so a list of any
// length starts at once and holds one record and one picture at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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
  std::int32_t PayloadBytes = 0;
};

// The run's rows in order, with their ticks (cleared once the run is done
// with a row).
class TSendRows {
 public:
  virtual ~TSendRows() = default;

  int Count() const { return static_cast<int>(FTicked.size()); }
  bool Ticked(int row) const { return FTicked[row]; }
  void Untick(int row) { FTicked[row] = false; }
  // The row when its turn has come; null, once the report has said why
  // (counted in Refused), or after naming a file that is no picture, when
  // it cannot go.
  virtual const TSendRow* Row(int row) = 0;
  // The files reported and left out so far.
  int Refused() const { return FRefused; }
  // What the line carries if every row goes.
  virtual std::int64_t PayloadBytes() const = 0;

 protected:
  // Every row ticked; the run counts rows as int.
  void SetCount(std::uint64_t count) {
    FTicked.assign(std::min<std::uint64_t>(count, std::numeric_limits<int>::max()), true);
  }

  int FRefused = 0;

 private:
  std::vector<bool> FTicked;
};

// Checks one file from its header for the panel as `fit` makes it. Files
// that cannot be read and pictures that `fit` refuses (another size than
// the panel's, with the exact fit) are reported (`refused` set); files that
// are no pictures are named on standard error, as the run skips them.
std::unique_ptr<TSendRow> CheckSendFile(const std::string& path, std::int32_t number, protocol::TLcdSize panel,
                                        TSendReport& report, const pictures::TFitOptions& fit, bool& refused);

// The files named on the command line, every one checked before anything
// is sent and only the pictures kept, numbered in order from `first`.
class TFileSendRows final : public TSendRows {
 public:
  TFileSendRows(std::vector<TSendRow> rows, int refused);
  const TSendRow* Row(int row) override { return &FRows[row]; }
  std::int64_t PayloadBytes() const override;
  // The last number given.
  int NumberPictures(int first);

 private:
  std::vector<TSendRow> FRows;
};

std::unique_ptr<TFileSendRows> CheckSendFiles(const std::vector<std::string>& paths, protocol::TLcdSize panel,
                                              TSendReport& report, const pictures::TFitOptions& fit = {});

// A list file's records, each read and checked at its turn: a bad record (no
// path, cut short, a number outside 1 to 255), a listed file that is gone or
// no regular file, and a picture the panel does not take are reported then
// and left out. Opening throws std::runtime_error with the reason when the
// file is no list file or cannot be read.
class TListSendRows final : public TSendRows {
 public:
  TListSendRows(const std::string& listPath, protocol::TLcdSize panel, TSendReport& report,
                const pictures::TFitOptions& fit = {});
  const TSendRow* Row(int row) override;
  // Every record as a panel's picture: what goes if all of them do.
  std::int64_t PayloadBytes() const override;

 private:
  std::unique_ptr<TSendRow> CheckRecord(int row);

  std::string FListPath;
  download::TListFileReader FReader;
  protocol::TLcdSize FPanel;
  TSendReport& FReport;
  pictures::TFitOptions FFit;
  int FCurrentRow = -1;
  std::unique_ptr<TSendRow> FCurrent;
};

// The row's picture, loaded now and made the panel's as `fit` asks; null
// when it cannot be loaded or is no longer a picture the fit takes, with the
// reason in `refusal`.
std::unique_ptr<pictures::TFileInfo> LoadSendPicture(const TSendRow& row, protocol::TLcdSize panel,
                                                     std::string& refusal, const pictures::TFitOptions& fit = {});

}  // namespace lcdpic::cli
