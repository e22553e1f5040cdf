// lcdpic info [--json] [--size WxH] FILE...: what the window would show for
// each file, and the payload length the board would receive. In JSON a
// picture also gives its own width and height and, with --size, whether it
// needs fitting (--fit) to be sent to that panel.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "pictures/file_info.h"
#include "protocol/lcd_size.h"

namespace lcdpic::cli {
namespace {

struct TInfoOptions {
  bool Json = false;
  std::string Size;  // empty: no panel to compare with
  std::vector<std::string> Files;
};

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

// File names need not be valid UTF-8; replace what is not rather than fail.
std::string Dump(const nlohmann::ordered_json& line) {
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintText(const nlohmann::ordered_json& line, std::ostream& out) {
  out << line["file"].get<std::string>();
  if (line.contains("error")) {
    out << "\terror: " << line["error"].get<std::string>() << '\n';
    return;
  }
  out << '\t' << line["class"].get<std::string>() << '\t' << line["kind"].get<std::string>() << '\t'
      << line["size_text"].get<std::string>() << '\t' << line["pixel_size"].get<std::string>() << '\t'
      << line["payload_bytes"].get<std::size_t>() << '\n';
}

int RunInfo(const TInfoOptions& options, std::ostream& out) {
  int status = kExitOk;
  for (const std::string& file : options.Files) {
    nlohmann::ordered_json line;
    try {
      line = Describe(*pictures::CreateFileInfo(file), options.Size);
    } catch (const pictures::LoadError& e) {
      line = {{"file", file}, {"error", e.what()}};
      status = kExitFailed;
    }
    if (options.Json) {
      out << Dump(line) << '\n';
    } else {
      PrintText(line, out);
    }
  }
  return status;
}

}  // namespace

void AddInfoCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TInfoOptions>();
  CLI::App* info = root.add_subcommand(
      "info",
      "Show class, kind, size, pixel size and payload length of each file "
      "(tab-separated, or one JSON object per line)");
  info->add_flag("--json", options->Json, "One JSON object per file and line");
  info->add_option("--size", options->Size,
                   "Panel size (" + protocol::PanelListText() + "): JSON tells whether each picture needs fitting")
      ->transform(LcdSizeTransformer());
  info->add_option("FILE", options->Files, "Picture or other files")->required();
  info->callback([options, &status] { status = RunInfo(*options, std::cout); });
}

}  // namespace lcdpic::cli
