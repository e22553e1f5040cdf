/*
 * Registers the picture-fitting options on a CLI11 command, and the callbacks write parsed values
 * straight into the caller's TFitOptions. Those callbacks capture `options` by reference, so it
 * must outlive the parse. Named choices are looked up in static maps. Each IsMember check lists
 * the same names as its map, so the at() lookups only ever see names the map holds. A colour
 * passes through the IsColourText validator before ParseColour turns it into an RGB value.
 */
#include "fit_options.h"

#include <map>
#include <string>

namespace lcdpic::cli {
namespace {

// Exactly six hex digits in either case; "#000000" or a short "fff" is refused.
bool IsColourText(const std::string& text) {
  return text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Six hex digits fit in 24 bits, so stoul cannot overflow, and each cast keeps the low byte of its
// shift. Example: "FF8000" is 0xFF8000, giving red 0xFF, green 0x80 and blue 0x00.
pictures::TRgb ParseColour(const std::string& text) {
  const unsigned long value = std::stoul(text, nullptr, 16);
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

}  // namespace

void AddFitOptions(CLI::App& command, pictures::TFitOptions& options) {
  // capture_default_str makes the help show whatever Rotate holds before parsing as the default.
  command.add_option("--rotate", options.Rotate, "Turn the picture clockwise first: 0, 90, 180 or 270 degrees")
      ->capture_default_str()
      ->check(CLI::IsMember({0, 90, 180, 270}));
  // Names only: an enum's numbers are not the operator's to know.
  static const std::map<std::string, pictures::TFitMode> kFits{{"exact", pictures::TFitMode::Exact},
                                                               {"contain", pictures::TFitMode::Contain},
                                                               {"cover", pictures::TFitMode::Cover},
                                                               {"stretch", pictures::TFitMode::Stretch}};
  command
      .add_option_function<std::string>(
          "--fit", [&options](const std::string& name) { options.Fit = kFits.at(name); },
          "exact: refuse another size than the panel's (default); contain: the whole picture with "
          "bars; cover: fill the panel, crop the centre; stretch: ignore the aspect ratio")
      ->check(CLI::IsMember({"exact", "contain", "cover", "stretch"}));
  static const std::map<std::string, pictures::TDitherMode> kDithers{{"none", pictures::TDitherMode::None},
                                                                     {"ordered", pictures::TDitherMode::Ordered},
                                                                     {"diffusion", pictures::TDitherMode::Diffusion}};
  command
      .add_option_function<std::string>(
          "--dither", [&options](const std::string& name) { options.Dither = kDithers.at(name); },
          "none: cut the low bits (default); ordered: 8x8 matrix; diffusion: Floyd-Steinberg")
      ->check(CLI::IsMember({"none", "ordered", "diffusion"}));
  // The validator's empty string means accepted; any other text is the message CLI11 reports as a
  // usage error.
  command
      .add_option_function<std::string>(
          "--background", [&options](const std::string& text) { options.Background = ParseColour(text); },
          "RRGGBB: colour under transparent parts and of the bars (default 000000, black)")
      ->check(CLI::Validator(
          [](const std::string& text) { return IsColourText(text) ? std::string() : "not a colour RRGGBB: " + text; },
          "RRGGBB"));
  // Given, the flag sets the field to true; not given, the field keeps whatever the caller put
  // there.
  command.add_flag("--bmp16-as-stored", options.Bmp16AsStored,
                   "Send a 16-bit 5-6-5 BMP's pixel words as the file stores them, for files prepared with "
                   "the board's byte order (by default each word is read as its little-endian value and sent "
                   "high byte first, like every other picture)");
}

}  // namespace lcdpic::cli
