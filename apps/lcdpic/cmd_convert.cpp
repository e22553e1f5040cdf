// lcdpic convert FILE -o OUT: writes the exact bytes the board would receive
// for a picture, for firmware builds that embed pictures. With --size and
// the fit options the picture is first made the panel's; --preview and
// --bmp write what the panel will show, as a PNG to look at and as a 24-bit
// BMP that the window adds as an ordinary picture.
//
// The outputs are the user's files: each goes to a temporary file first,
// and all are renamed into place only once every one was written, so a
// failure leaves every file as it was. A regular file only is replaced
// (never a FIFO or a device), never a read-only one, and never the input
// itself, whatever path leads to it (download/staged_file.h).
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "board_link.h"
#include "commands.h"
#include "download/output_files.h"
#include "fit_options.h"
#include "pictures/file_info.h"
#include "pictures/load_error.h"
#include "pictures/panel_bmp.h"
#include "pictures/picture_header.h"
#include "pictures/preview_png.h"
#include "protocol/lcd_size.h"

namespace lcdpic::cli {
namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
  std::string Size;  // empty: the picture's own size, once turned
  std::string Preview;
  std::string Bmp;
  pictures::TFitOptions Fit;
};

// The panel the picture is made for: --size, or the picture's own size once
// turned.
pictures::TPanelFit PanelFor(const TConvertOptions& options, pictures::TPictureSize own) {
  pictures::TPanelFit fit{0, 0, options.Fit};
  if (options.Size.empty()) {
    const pictures::TPictureSize turned = pictures::RotatedSize(own, options.Fit.Rotate);
    fit.Width = turned.Width;
    fit.Height = turned.Height;
  } else {
    const protocol::TLcdSize panel = *protocol::ParseSizeText(options.Size);
    fit.Width = panel.Width;
    fit.Height = panel.Height;
  }
  return fit;
}

// The picture made the panel's; a refusal or an error goes to standard
// error and leaves nothing. Throws TLoadError.
std::unique_ptr<pictures::TFileInfo> LoadPicture(const TConvertOptions& options) {
  const pictures::TPictureHeader header = pictures::ReadPictureHeader(options.Input);
  if (!header.IsPicture) {
    const auto entry = pictures::CreateFileInfo(options.Input);
    std::cerr << "lcdpic: \"" << options.Input << "\" is not a picture (" << pictures::FileClassName(entry->Class())
              << ")\n";
    return nullptr;
  }
  const pictures::TPictureSize own{header.Width, header.Height};
  const pictures::TPanelFit fit = PanelFor(options, own);
  if (pictures::RefusedForPanel(own, fit)) {
    std::cerr << "lcdpic: " << options.Input << ": " << pictures::PanelRefusalText(own, fit)
              << " (--fit contain, cover or stretch makes it fit)\n";
    return nullptr;
  }
  return pictures::CreatePanelPicture(options.Input, fit);
}

int RunConvert(const TConvertOptions& options) {
  if (options.Output.empty() && options.Preview.empty() && options.Bmp.empty()) {
    throw CLI::RequiredError("-o, --preview or --bmp");
  }
  std::unique_ptr<pictures::TFileInfo> entry;
  try {
    entry = LoadPicture(options);
    if (!entry) return kExitFailed;
    auto& picture = dynamic_cast<pictures::TImgFile&>(*entry);
    // Every output is made from the payload; the decoded picture goes
    // first, so the largest picture's outputs fit the memory its load took.
    picture.FBitmap = pictures::TBitmap();
    download::TOutputFiles outputs({options.Input});
    if (!options.Output.empty()) outputs.Stage(options.Output, picture.FPayload);
    if (!options.Preview.empty()) {
      outputs.Stage(options.Preview, pictures::PreviewPngBytes(picture.FPayload, picture.FWidth, picture.FHeight));
    }
    if (!options.Bmp.empty()) {
      outputs.Stage(options.Bmp, pictures::PanelBmpBytes(picture.FPayload, picture.FWidth, picture.FHeight));
    }
    outputs.PlaceAll();
  } catch (const pictures::TLoadError& e) {
    std::cerr << "lcdpic: " << e.OneLine() << '\n';
    return kExitFailed;
  } catch (const std::runtime_error& e) {  // the files' own errors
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
  convert->add_option("FILE", options->Input, "BMP, JPEG or PNG picture")->required();
  convert->add_option("-o,--output", options->Output, "Where to write the payload");
  convert->add_option("--size", options->Size,
                      "Panel size: " + protocol::PanelListText() + " (default: the picture's own size)")
      ->transform(LcdSizeTransformer());
  AddFitOptions(*convert, options->Fit);
  convert->add_option("--preview", options->Preview,
                      "Write what the panel will show as a PNG (the payload back at 8 bits per channel)");
  convert->add_option("--bmp", options->Bmp, "Write what the panel will show as a panel-sized 24-bit BMP");
  convert->callback([options, &status] { status = RunConvert(*options); });
}

}  // namespace lcdpic::cli
