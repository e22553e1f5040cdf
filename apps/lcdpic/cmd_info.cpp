// lcdpic info [--json] FILE...: what the window would show for each file,
// and the payload length the board would receive.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands.h"
#include "pictures/file_info.h"

namespace lcdpic::cli {
namespace {

struct TInfoOptions {
  bool Json = false;
  std::vector<std::string> Files;
};

nlohmann::ordered_json Describe(const pictures::TFileInfo& entry) {
  return {
      {"file", entry.FFileName},
      {"class", pictures::FileClassName(entry.Class())},
      {"kind", entry.FFileType},
      {"size_text", entry.GetSizeText()},
      {"pixel_size", entry.FPixelSize},
      {"payload_bytes", entry.FPayload.size()},
  };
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
      line = Describe(*pictures::CreateFileInfo(file));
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
  info->add_option("FILE", options->Files, "Picture or other files")->required();
  info->callback([options, &status] { status = RunInfo(*options, std::cout); });
}

}  // namespace lcdpic::cli
