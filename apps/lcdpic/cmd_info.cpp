// lcdpic info [--json] [--size WxH] FILE...: what the window would show for
// each file, and the payload length the board would receive. The text lines
// name the kind in English; --json keeps the entry's class and the window's
// own kind text beside it, and for a picture its own width and height and,
// with --size, whether it needs fitting (--fit) to be sent to that panel.
#include <iostream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "json_line.h"
#include "pictures/bmp_class.h"
#include "pictures/file_info.h"
#include "pictures/load_error.h"
#include "protocol/lcd_size.h"

namespace lcdpic::cli {
namespace {

struct TInfoOptions {
  bool Json = false;
  std::string Size;  // empty: no panel to compare with
  std::vector<std::string> Files;
};

// The kind of each entry as a person reads it on the command line (the
// window's kind texts are Chinese, and some classes have none); a BMP's
// names its pixel format, as the window's does.
std::string EnglishKind(const pictures::TFileInfo& entry) {
  if (const auto* bmp = dynamic_cast<const pictures::TBmpFile*>(&entry)) {
    return pictures::BmpKind(bmp->FStoredFormat).English;
  }
  switch (entry.Class()) {
    case pictures::TFileClass::FileInfo:
      return "other file";
    case pictures::TFileClass::BinFile:
      return "BIN file";
    case pictures::TFileClass::JpgFile:
      return "JPEG";
    case pictures::TFileClass::PngFile:
      return "PNG";
    default:
      return "";
  }
}

nlohmann::ordered_json Describe(const pictures::TFileInfo& entry, const std::string& size) {
  nlohmann::ordered_json line{
      {"file", entry.FFileName},
      {"class", pictures::FileClassName(entry.Class())},
      {"kind", entry.FFileType},
      {"size_text", entry.GetSizeText()},
      {"pixel_size", entry.FPixelSize},
      {"payload_bytes", entry.FPayload.size()},
  };
  const auto* picture = dynamic_cast<const pictures::TImgFile*>(&entry);
  if (picture == nullptr) return line;
  line["width"] = picture->FWidth;
  line["height"] = picture->FHeight;
  if (!size.empty()) {
    const protocol::TLcdSize panel = *protocol::ParseSizeText(size);
    line["needs_fitting"] =
        pictures::NeedsFitting({picture->FWidth, picture->FHeight}, {panel.Width, panel.Height, {}});
  }
  return line;
}

// The error's first line, and what exactly is wrong where the decoder says.
nlohmann::ordered_json FailureJson(const std::string& file, const pictures::TLoadError& error) {
  nlohmann::ordered_json failure{{"file", file}, {"error", error.Text()}};
  if (const std::string detail = error.Detail(); !detail.empty()) failure["detail"] = detail;
  return failure;
}

void PrintText(const pictures::TFileInfo& entry, std::ostream& out) {
  out << entry.FFileName << '\t' << EnglishKind(entry) << '\t' << entry.GetSizeText() << '\t'
      << entry.FPixelSize << '\t' << entry.FPayload.size() << '\n';
}

int RunInfo(const TInfoOptions& options, std::ostream& out) {
  int status = kExitOk;
  for (const std::string& file : options.Files) {
    std::unique_ptr<pictures::TFileInfo> entry;
    std::optional<pictures::TLoadError> error;
    try {
      entry = pictures::CreateFileInfo(file);
    } catch (const pictures::TLoadError& e) {
      error = e;
      status = kExitFailed;
    }
    if (options.Json) {
      out << JsonLine(entry ? Describe(*entry, options.Size) : FailureJson(file, *error)) << '\n';
    } else if (entry) {
      PrintText(*entry, out);
    } else {
      out << file << "\terror: " << error->OneLine() << '\n';
    }
  }
  return status;
}

}  // namespace

void AddInfoCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TInfoOptions>();
  CLI::App* info = root.add_subcommand(
      "info",
      "Show kind, size, pixel size and payload length of each file "
      "(tab-separated, or one JSON object per line with the class and the window's kind text)");
  info->add_flag("--json", options->Json, "One JSON object per file and line");
  info->add_option("--size", options->Size,
                   "Panel size (" + protocol::PanelListText() + "): JSON tells whether each picture needs fitting")
      ->transform(LcdSizeTransformer());
  info->add_option("FILE", options->Files, "Picture or other files")->required();
  info->callback([options, &status] { status = RunInfo(*options, std::cout); });
}

}  // namespace lcdpic::cli
