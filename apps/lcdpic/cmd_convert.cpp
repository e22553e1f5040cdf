// lcdpic convert FILE -o OUT: writes the exact bytes the board would receive
// for a picture, for firmware builds that embed pictures. OUT is replaced
// only once the new payload is written whole, and only if it is a regular
// file (a FIFO or a device is refused, never written into or replaced).
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "download/list_file.h"
#include "pictures/file_info.h"

namespace lcdpic::cli {
namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
};

// A BMP whose pixel format has no packer keeps its all-zero payload, which
// the window and stored lists rely on; the person converting it is told.
void WarnIfNotConverted(const pictures::TFileInfo& entry) {
  if (entry.Class() != pictures::TFileClass::BmpFile) return;
  const auto& picture = static_cast<const pictures::TImgFile&>(entry);
  std::cerr << "lcdpic: warning: \"" << entry.FFileName << "\" is a BMP of "
            << picture.FBitmap.Format().BitsPerPixel
            << " bits per pixel, which is not converted: the board will get black (only 16-bit 5-6-5, 24-bit and "
               "32-bit BMPs are converted)\n";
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
  WarnIfNotConverted(*entry);
  try {
    download::WriteFileAtomically(options.Output, entry->FPayload);
  } catch (const std::runtime_error& e) {
    std::cerr << "lcdpic: " << e.what() << '\n';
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
