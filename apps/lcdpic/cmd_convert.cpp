// lcdpic convert FILE -o OUT: writes the exact bytes the board would receive
// for a picture, for firmware builds that embed pictures.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "pictures/file_info.h"

namespace lcdpic::cli {
namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
};

bool WritePayload(const std::string& path, const std::vector<std::uint8_t>& payload, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  if (out) out.close();
  if (!out) {
    error = "Cannot write file \"" + path + "\". " + std::strerror(errno);
    return false;
  }
  return true;
}

int RunConvert(const TConvertOptions& options) {
  std::unique_ptr<pictures::TFileInfo> entry;
  try {
    entry = pictures::CreateFileInfo(options.Input);
  } catch (const pictures::LoadError& e) {
    std::cerr << "lcdpic: " << e.what() << '\n';
    return kExitFailed;
  }
  if (!pictures::IsPicture(*entry)) {
    std::cerr << "lcdpic: \"" << options.Input << "\" is not a picture (" << pictures::FileClassName(entry->Class())
              << ")\n";
    return kExitFailed;
  }
  std::string error;
  if (!WritePayload(options.Output, entry->FPayload, error)) {
    std::cerr << "lcdpic: " << error << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

void AddConvertCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TConvertOptions>();
  CLI::App* convert = root.add_subcommand(
      "convert", "Write a picture's payload (RGB565, the bytes the board receives) to a file");
  convert->add_option("FILE", options->Input, "BMP or JPEG picture")->required();
  convert->add_option("-o,--output", options->Output, "Where to write the payload")->required();
  convert->callback([options, &status] { status = RunConvert(*options); });
}

}  // namespace lcdpic::cli
