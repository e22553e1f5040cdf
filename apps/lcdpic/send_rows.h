// The rows `lcdpic send` offers to the download run: the files named on the
// command line (numbered from --first-number) or the records of a list file
// (with their stored numbers), each loaded as the window loads it.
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

struct TSendRow {
  std::unique_ptr<pictures::TFileInfo> Entry;
  std::int32_t Number = 0;
  bool Ticked = true;  // cleared once the run is done with the row
};

struct TSendRows {
  std::vector<TSendRow> Rows;
  int Refused = 0;  // files reported and left out
};

// The files named on the command line, not numbered yet.
std::vector<TSendFile> FilesFromArguments(const std::vector<std::string>& paths);

// The list's records in order. A listed file that no longer exists is
// reported and left out (counted in `missing`); an unreadable list throws
// std::runtime_error with the system's reason.
std::vector<TSendFile> FilesFromListFile(const std::string& listPath, TSendReport& report, int& missing);

// Loads every file, each picture made the panel's as `fit` asks. Files that
// cannot be loaded and pictures the fit refuses (another size than the
// panel's with the exact fit) are reported and left out; other files stay
// as rows that the run skips.
TSendRows LoadSendRows(const std::vector<TSendFile>& files, protocol::TLcdSize panel, TSendReport& report,
                       const pictures::TFitOptions& fit = {});

// Numbers the pictures in order from `first`, as the pictures that loaded
// were numbered before lists existed; returns the last number given.
int NumberPictures(TSendRows& rows, int first);

// Whether any row holds a picture.
bool AnyPicture(const TSendRows& rows);

}  // namespace lcdpic::cli
