#include "send_rows.h"

#include <filesystem>
#include <iostream>

#include "download/list_file.h"
#include "pictures/picture_header.h"

namespace lcdpic::cli {

namespace {

// A picture the fit refuses (another size, with the exact fit) is refused
// from its header, before a pixel of it is decoded; the full load follows
// only for what can be sent.
std::unique_ptr<pictures::TFileInfo> LoadForPanel(const std::string& path, const pictures::TPanelFit& fit,
                                                  std::string& refusal) {
  const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
  if (header.IsPicture && pictures::RefusedForPanel({header.Width, header.Height}, fit)) {
    refusal = pictures::PanelRefusalText({header.Width, header.Height}, fit);
    return nullptr;
  }
  return pictures::CreatePanelPicture(path, fit);
}

}  // namespace

std::vector<TSendFile> FilesFromArguments(const std::vector<std::string>& paths) {
  std::vector<TSendFile> files;
  for (const std::string& path : paths) files.push_back({path, 0});
  return files;
}

std::vector<TSendFile> FilesFromListFile(const std::string& listPath, TSendReport& report, int& missing) {
  std::vector<TSendFile> files;
  for (const download::TPlsRecord& record : download::DecodeListFile(download::ReadListFileBytes(listPath))) {
    std::error_code error;
    if (!std::filesystem::exists(record.Name, error)) {
      report.Refused(record.Name, "listed in " + listPath + " but no longer there");
      ++missing;
      continue;
    }
    files.push_back({record.Name, record.Number});
  }
  return files;
}

TSendRows LoadSendRows(const std::vector<TSendFile>& files, protocol::TLcdSize panel, TSendReport& report,
                       const pictures::TFitOptions& fit) {
  const pictures::TPanelFit panelFit{panel.Width, panel.Height, fit};
  TSendRows loaded;
  for (const TSendFile& file : files) {
    std::unique_ptr<pictures::TFileInfo> entry;
    std::string refusal;
    try {
      entry = LoadForPanel(file.Path, panelFit, refusal);
    } catch (const pictures::LoadError& e) {
      refusal = e.what();
    }
    if (!entry) {
      report.Refused(file.Path, refusal);
      ++loaded.Refused;
      continue;
    }
    if (!pictures::IsPicture(*entry)) {
      std::cerr << "skipped (not a picture): " << file.Path << '\n';
    }
    loaded.Rows.push_back({std::move(entry), file.Number});
  }
  return loaded;
}

int NumberPictures(TSendRows& rows, int first) {
  int number = first - 1;
  for (TSendRow& row : rows.Rows) {
    if (pictures::IsPicture(*row.Entry)) row.Number = ++number;
  }
  return number;
}

bool AnyPicture(const TSendRows& rows) {
  for (const TSendRow& row : rows.Rows) {
    if (pictures::IsPicture(*row.Entry)) return true;
  }
  return false;
}

}  // namespace lcdpic::cli
