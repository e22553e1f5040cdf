#include "send_rows.h"

#include <filesystem>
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

std::string NumberRefusalText(std::int32_t number) {
  return "picture number " + std::to_string(number) + " is outside the board's " +
         std::to_string(protocol::kMinPictureNumber) + " to " + std::to_string(protocol::kMaxPictureNumber);
}

}  // namespace

std::vector<TSendFile> FilesFromArguments(const std::vector<std::string>& paths) {
  std::vector<TSendFile> files;
  for (const std::string& path : paths) files.push_back({path, 0});
  return files;
}

std::vector<TSendFile> FilesFromListFile(const std::string& listPath, TSendReport& report, int& refused) {
  std::vector<TSendFile> files;
  for (const download::TPlsRecord& record : download::DecodeListFile(download::ReadListFileBytes(listPath))) {
    std::error_code error;
    if (!std::filesystem::exists(record.Name, error)) {
      report.Refused(record.Name, "listed in " + listPath + " but no longer there");
      ++refused;
      continue;
    }
    // The board refuses such a header and would leave the run waiting for
    // an acknowledgement that never comes.
    if (!download::IsPictureNumber(record.Number)) {
      report.Refused(record.Name, NumberRefusalText(record.Number));
      ++refused;
      continue;
    }
    files.push_back({record.Name, record.Number});
  }
  return files;
}

TSendRows CheckSendRows(const std::vector<TSendFile>& files, protocol::TLcdSize panel, TSendReport& report,
                        const pictures::TFitOptions& fit) {
  const pictures::TPanelFit panelFit{panel.Width, panel.Height, fit};
  TSendRows checked;
  for (const TSendFile& file : files) {
    std::string refusal;
    try {
      const pictures::TPictureHeader header = pictures::ReadPictureHeader(file.Path);
      if (!header.IsPicture) {
        std::cerr << "skipped (not a picture): " << file.Path << '\n';
        continue;
      }
      // What the fit does not refuse goes out at the panel's size.
      if (download::FitsPanel(OwnSize(header), panel, fit)) {
        const std::int32_t bytes = panel.Width * panel.Height * protocol::kBytesPerPixel;
        checked.Rows.push_back({file.Path, file.Number, bytes});
        continue;
      }
      refusal = pictures::PanelRefusalText(OwnSize(header), panelFit);
    } catch (const pictures::LoadError& e) {
      refusal = e.OneLine();
    }
    report.Refused(file.Path, refusal);
    ++checked.Refused;
  }
  return checked;
}

std::unique_ptr<pictures::TFileInfo> LoadSendPicture(const TSendRow& row, protocol::TLcdSize panel,
                                                     std::string& refusal, const pictures::TFitOptions& fit) {
  download::TTurnLoad load = download::LoadPictureAtTurn(row.Path, panel, fit);
  refusal = load.Reason;
  return std::move(load.Entry);
}

int NumberPictures(TSendRows& rows, int first) {
  int number = first - 1;
  for (TSendRow& row : rows.Rows) row.Number = ++number;
  return number;
}

}  // namespace lcdpic::cli
