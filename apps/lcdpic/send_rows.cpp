/*
 * Checks picture files from their headers against the panel and fit, each giving a row to send, a
 * refusal reason, or a mark that it is no picture. Command-line files are all checked up front by
 * CheckSendFiles: refusals go to the report, non-pictures to standard error, and the rest are kept
 * in TFileSendRows with number 0 until NumberPictures numbers them. A list file is read lazily by
 * TListSendRows, whose At checks one record, then its listed file, then its header, and stops at
 * the first fault. Both compute the payload as row count times PanelPayloadBytes.
 */
#include "send_rows.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "download/list_file.h"
#include "download/picture_rules.h"
#include "pictures/load_error.h"
#include "pictures/picture_header.h"
#include "protocol/constants.h"

namespace lcdpic::cli {

namespace {

pictures::TPictureSize OwnSize(const pictures::TPictureHeader& header) { return {header.Width, header.Height}; }

// What a listed file's fault means, before the system's reason.
const char* ListedFileFaultText(download::TListedFileFault fault) {
  switch (fault) {
    case download::TListedFileFault::Missing: return "no longer there";
    case download::TListedFileFault::Unreachable: return "cannot be reached";
    case download::TListedFileFault::NotRegular: return "not a regular file";
    case download::TListedFileFault::None: break;
  }
  // None has no text; At calls this only when the fault is something else.
  return "";
}

// Both Path and RefusedName carry the name, and Number keeps TRunRow's default.
download::TRunRow RefusedRow(const std::string& name, const std::string& reason) {
  download::TRunRow row;
  row.Path = name;
  row.RefusedName = name;
  row.Refusal = reason;
  return row;
}

}  // namespace

// For example, a 320 x 240 panel is 76800 pixels, each taking kBytesPerPixel bytes.
std::int32_t PanelPayloadBytes(protocol::TLcdSize panel) {
  return panel.Width * panel.Height * protocol::kBytesPerPixel;
}

// Sets at most one outcome: Row on success, NotAPicture, or Refusal text from the fit or from a
// load error.
TSendCheck CheckSendFile(const std::string& path, std::int32_t number, protocol::TLcdSize panel,
                         const pictures::TFitOptions& fit) {
  const pictures::TPanelFit panelFit{panel.Width, panel.Height, fit};
  TSendCheck check;
  // Only TLoadError is turned into a refusal; any other exception leaves this function.
  try {
    const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
    if (!header.IsPicture) {
      check.NotAPicture = true;
      return check;
    }
    // What the fit does not refuse goes out at the panel's size.
    if (download::FitsPanel(OwnSize(header), panel, fit)) {
      // CheckSendFiles passes 0 as the number, and NumberPictures replaces it later.
      check.Row = std::make_unique<TSendRow>(TSendRow{path, number});
      return check;
    }
    check.Refusal = pictures::PanelRefusalText(OwnSize(header), panelFit);
  } catch (const pictures::TLoadError& e) {
    check.Refusal = e.OneLine();
  }
  return check;
}

TFileSendRows::TFileSendRows(std::vector<TSendRow> rows, int refused, protocol::TLcdSize panel)
    : FRows(std::move(rows)), FPanel(panel) {
  // FRefused belongs to the base class, so it cannot be set in this initializer list.
  FRefused = refused;
}

// The row must lie in [0, Count()), because the vector is indexed unchecked; NotAPicture stays
// false since only pictures were kept.
download::TRunRow TFileSendRows::At(int row) {
  download::TRunRow at;
  at.Path = FRows[static_cast<std::size_t>(row)].Path;
  at.Number = FRows[static_cast<std::size_t>(row)].Number;
  return at;
}

std::int64_t TFileSendRows::PayloadBytes() const {
  // The count is widened before multiplying so that many rows cannot overflow the 32-bit payload
  // size.
  return static_cast<std::int64_t>(FRows.size()) * PanelPayloadBytes(FPanel);
}

// With first = 5 and three rows the numbers are 5, 6 and 7, and 7 is returned; with no rows it
// returns first - 1.
int TFileSendRows::NumberPictures(int first) {
  int number = first - 1;
  for (TSendRow& row : FRows) row.Number = ++number;
  return number;
}

std::shared_ptr<TFileSendRows> CheckSendFiles(const std::vector<std::string>& paths, protocol::TLcdSize panel,
                                              TSendReport& report, const pictures::TFitOptions& fit) {
  std::vector<TSendRow> rows;
  int refused = 0;
  for (const std::string& path : paths) {
    // Returning a shared pointer lets the session's run hold the rows; refusals are reported here,
    // before the run starts.
    TSendCheck check = CheckSendFile(path, 0, panel, fit);
    if (check.Row) {
      rows.push_back(std::move(*check.Row));
    } else if (check.NotAPicture) {
      std::cerr << "skipped (not a picture): " << path << '\n';
    } else {
      report.Refused(path, check.Refusal);
      ++refused;
    }
  }
  return std::make_shared<TFileSendRows>(std::move(rows), refused, panel);
}

// Opening the reader here is where a file that is no list file, or cannot be read, throws.
TListSendRows::TListSendRows(const std::string& listPath, protocol::TLcdSize panel, const pictures::TFitOptions& fit)
    : FListPath(listPath), FReader(listPath), FPanel(panel), FFit(fit) {
  // The run counts rows as int.
  FCount = static_cast<int>(std::min<std::uint64_t>(FReader.Count(), std::numeric_limits<int>::max()));
}

std::int64_t TListSendRows::PayloadBytes() const {
  // This uses the clamped Count(), so it matches the rows that are actually offered.
  return static_cast<std::int64_t>(Count()) * PanelPayloadBytes(FPanel);
}

download::TRunRow TListSendRows::At(int row) {
  // Each call reads one record from the file, so only the current record is held in memory.
  const download::TListEntry entry = FReader.Entry(static_cast<std::uint64_t>(row));
  if (entry.Fault != download::TRecordFault::None) {
    // A record that names no file is named by its place in the list.
    return RefusedRow(download::NamesAFile(entry) ? entry.Record.Name
                                                  : FListPath + " record " + std::to_string(entry.Index),
                      entry.Reason);
  }
  if (const auto file = download::CheckListedFile(entry.Record.Name); file.Fault != download::TListedFileFault::None) {
    return RefusedRow(entry.Record.Name,
                   "listed in " + FListPath + " but " + ListedFileFaultText(file.Fault) + " (" + file.Reason + ")");
  }
  const TSendCheck check = CheckSendFile(entry.Record.Name, entry.Record.Number, FPanel, FFit);
  // A non-picture is not refused; its row comes back with NotAPicture set so the run can skip it.
  if (!check.Row && !check.NotAPicture) return RefusedRow(entry.Record.Name, check.Refusal);
  download::TRunRow at;
  at.Path = entry.Record.Name;
  at.Number = entry.Record.Number;
  at.NotAPicture = check.NotAPicture;
  return at;
}

}  // namespace lcdpic::cli
