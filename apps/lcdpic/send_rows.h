// The rows `lcdpic send` offers to the download run: the files named on the
// command line (numbered from --first-number) or the records of a list file
// (with their stored numbers). Every file is checked from its header before
// anything is sent; a picture is loaded only when its turn comes, so a run
// holds one picture at a time however long its list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/file_info.h"
#include "protocol/lcd_size.h"
#include "send_report.h"

namespace lcdpic::cli {

struct TSendFile {
  std::string Path;
  std::int32_t Number = 0;
};

// A picture the panel takes (of its size, or made so by the fit), as its
// header tells; not loaded yet.
struct TSendRow {
  std::string Path;
  std::int32_t Number = 0;
  std::int32_t PayloadBytes = 0;
  bool Ticked = true;  // cleared once the run is done with the row
};

struct TSendRows {
  std::vector<TSendRow> Rows;
  int Refused = 0;  // files reported and left out
};

// The files named on the command line, not numbered yet.
std::vector<TSendFile> FilesFromArguments(const std::vector<std::string>& paths);

// The list's records in order. A listed file that no longer exists, and a
// record numbered outside the board's 1..255, are reported and left out
// (counted in `refused`); an unreadable list throws std::runtime_error with
// the system's reason.
std::vector<TSendFile> FilesFromListFile(const std::string& listPath, TSendReport& report, int& refused);

// Checks every file from its header. Files that cannot be read and
// pictures that `fit` refuses (another size than the panel's, with the exact
// fit) are reported and left out; files that are no pictures are named on
// standard error and left out, as the run would skip them.
TSendRows CheckSendRows(const std::vector<TSendFile>& files, protocol::TLcdSize panel, TSendReport& report,
                        const pictures::TFitOptions& fit = {});

// The row's picture, loaded now and made the panel's as `fit` asks; null
// when it cannot be loaded or is no longer a picture the fit takes, with the
// reason in `refusal`.
std::unique_ptr<pictures::TFileInfo> LoadSendPicture(const TSendRow& row, protocol::TLcdSize panel,
                                                     std::string& refusal, const pictures::TFitOptions& fit = {});

// Numbers the pictures in order from `first`; returns the last number given.
int NumberPictures(TSendRows& rows, int first);

}  // namespace lcdpic::cli
