#include "send_rows.h"

#include <iostream>

#include "download/list_file.h"
#include "download/picture_at_turn.h"
#include "download/picture_rules.h"
#include "pictures/load_error.h"
#include "pictures/picture_header.h"
#include "protocol/constants.h"

namespace lcdpic::cli {

namespace {

pictures::TPictureSize OwnSize(const pictures::TPictureHeader& header) { return {header.Width, header.Height}; }

std::int32_t PanelPayloadBytes(protocol::TLcdSize panel) {
  return panel.Width * panel.Height * protocol::kBytesPerPixel;
}

// What a listed file's fault means, before the system's reason.
const char* ListedFileFaultText(download::TListedFileFault fault) {
  switch (fault) {
    case download::TListedFileFault::Missing: return "no longer there";
    case download::TListedFileFault::Unreachable: return "cannot be reached";
    case download::TListedFileFault::NotRegular: return "not a regular file";
    case download::TListedFileFault::None: break;
  }
  return "";
}

}  // namespace

std::unique_ptr<TSendRow> CheckSendFile(const std::string& path, std::int32_t number, protocol::TLcdSize panel,
                                        TSendReport& report, const pictures::TFitOptions& fit, bool& refused) {
  const pictures::TPanelFit panelFit{panel.Width, panel.Height, fit};
  refused = false;
  std::string refusal;
  try {
    const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
    if (!header.IsPicture) {
      std::cerr << "skipped (not a picture): " << path << '\n';
      return nullptr;
    }
    // What the fit does not refuse goes out at the panel's size.
    if (download::FitsPanel(OwnSize(header), panel, fit)) {
      return std::make_unique<TSendRow>(TSendRow{path, number, PanelPayloadBytes(panel)});
    }
    refusal = pictures::PanelRefusalText(OwnSize(header), panelFit);
  } catch (const pictures::TLoadError& e) {
    refusal = e.OneLine();
  }
  report.Refused(path, refusal);
  refused = true;
  return nullptr;
}

TFileSendRows::TFileSendRows(std::vector<TSendRow> rows, int refused)
    : FRows(std::move(rows)) {
  SetCount(FRows.size());
  FRefused = refused;
}

std::int64_t TFileSendRows::PayloadBytes() const {
  std::int64_t bytes = 0;
  for (const TSendRow& row : FRows) bytes += row.PayloadBytes;
  return bytes;
}

int TFileSendRows::NumberPictures(int first) {
  int number = first - 1;
  for (TSendRow& row : FRows) row.Number = ++number;
  return number;
}

std::unique_ptr<TFileSendRows> CheckSendFiles(const std::vector<std::string>& paths, protocol::TLcdSize panel,
                                              TSendReport& report, const pictures::TFitOptions& fit) {
  std::vector<TSendRow> rows;
  int refusedCount = 0;
  for (const std::string& path : paths) {
    bool refused = false;
    if (auto row = CheckSendFile(path, 0, panel, report, fit, refused)) rows.push_back(std::move(*row));
    if (refused) ++refusedCount;
  }
  return std::make_unique<TFileSendRows>(std::move(rows), refusedCount);
}

TListSendRows::TListSendRows(const std::string& listPath, protocol::TLcdSize panel, TSendReport& report,
                             const pictures::TFitOptions& fit)
    : FListPath(listPath), FReader(listPath), FPanel(panel), FReport(report), FFit(fit) {
  SetCount(FReader.Count());
}

std::int64_t TListSendRows::PayloadBytes() const {
  return static_cast<std::int64_t>(Count()) * PanelPayloadBytes(FPanel);
}

const TSendRow* TListSendRows::Row(int row) {
  if (row != FCurrentRow) {
    FCurrentRow = row;
    FCurrent = CheckRecord(row);
  }
  return FCurrent.get();
}

std::unique_ptr<TSendRow> TListSendRows::CheckRecord(int row) {
  const download::TListEntry entry = FReader.Entry(static_cast<std::uint64_t>(row));
  std::string refusal;
  if (entry.Fault != download::TRecordFault::None) {
    refusal = entry.Reason;
  } else if (const auto file = download::CheckListedFile(entry.Record.Name);
             file.Fault != download::TListedFileFault::None) {
    refusal = "listed in " + FListPath + " but " + ListedFileFaultText(file.Fault) + " (" + file.Reason + ")";
  } else {
    bool refused = false;
    auto checked = CheckSendFile(entry.Record.Name, entry.Record.Number, FPanel, FReport, FFit, refused);
    if (refused) ++FRefused;
    return checked;
  }
  // A record that names no file is named by its place in the list.
  const std::string name = download::NamesAFile(entry) ? entry.Record.Name
                                                      : FListPath + " record " + std::to_string(entry.Index);
  FReport.Refused(name, refusal);
  ++FRefused;
  return nullptr;
}

std::unique_ptr<pictures::TFileInfo> LoadSendPicture(const TSendRow& row, protocol::TLcdSize panel,
                                                     std::string& refusal, const pictures::TFitOptions& fit) {
  download::TTurnLoad load = download::LoadPictureAtTurn(row.Path, panel, fit);
  refusal = load.Reason;
  return std::move(load.Entry);
}

}  // namespace lcdpic::cli
