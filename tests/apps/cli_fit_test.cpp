// lcdpic convert, info and send with the options that make any picture the
// panel's: the files written, what the board receives, and the usage
// errors of bad option values.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bmp_builder.h"
#include "board/picture_files.h"
#include "cli_board_fixture.h"
#include "jpeg_writer.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// Converts the text SlurpFile returns into a byte vector, so payloads can be compared whole with
// operator== and indexed as unsigned values.
Bytes FileBytes(const fs::path& path) {
  const std::string text = SlurpFile(path);
  return {text.begin(), text.end()};
}

// A PNG with transparency from the project's PNG test set.
std::string AlphaPng() { return (fs::path(LCDPIC_TESTDATA_DIR) / "png" / "rgba8.png").string(); }

// Builds a JPEG with a gradient so each size gets its own content: red rises with x (x*255/width,
// 0 to 254 for a width of 320), green rises with y, and blue follows x XOR y. Pixels are packed as
// width*3 RGB bytes per row, which is the layout EncodeJpeg is given with 3 channels.
Bytes PhotoJpeg(int width, int height) {
  Bytes rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                             static_cast<std::uint8_t>((x ^ y) & 0xFF)});
    }
  }
  return EncodeJpeg(width, height, 3, rgb);
}

// Parses only the first line of the output, which holds the one object info prints when it is
// given a single file.
json JsonLine(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  return json::parse(line);
}

class FitCommands : public TCliBoardTest {};

TEST_F(FitCommands, PreviewIsThePayloadAsThePanelDrawsItAndTheBmpPacksBackToIt) {
  const fs::path payload = FDir.Path() / "shot.rgb565";
  const fs::path preview = FDir.Path() / "shot-preview.png";
  const fs::path bmp = FDir.Path() / "shot-320x240.bmp";
  // The 13 x 11 picture runs out of rows before columns when scaled (240/11 is below 320/13), so
  // contain puts the bars at the sides, and pixel 0 lies in one of them.
  const TProcessRun run =
      Lcdpic({"convert", AlphaPng(), "--size", "320x240", "--fit", "contain", "--dither", "diffusion", "--background",
              "3161A5", "-o", payload.string(), "--preview", preview.string(), "--bmp", bmp.string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const Bytes words = FileBytes(payload);
  // 320 * 240 pixels at 2 bytes each is 153600 bytes.
  ASSERT_EQ(words.size(), 320u * 240 * 2);
  // The bars (left and right here) are the background colour, which lies
  // on RGB565 levels (6, 24, 20), so dithering leaves it as it is.
  const unsigned bar = (6 << 11) | (24 << 5) | 20;
  // bar is (6<<11)|(24<<5)|20 = 13076 = 0x3314, so the first pixel must be stored high byte first:
  // 0x33, then 0x14.
  EXPECT_EQ((words[0] << 8) | words[1], bar);

  // Reads the preview with libpng's simplified API. Setting the format to RGB after the header is
  // read makes the pixels come out as 3 bytes each, 230400 bytes here, which is the layout
  // Rgb565ToRgb888 is compared in.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, preview.c_str()), 0);
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 240u);
  EXPECT_TRUE(rgb == board::Rgb565ToRgb888(words)) << "the preview is not what the board's panel shows";

  // The BMP is an ordinary panel-sized picture whose payload is the same.
  const TProcessRun info = Lcdpic({"info", "--json", "--size", "320x240", bmp.string()});
  ASSERT_EQ(info.Status, 0) << info.Err;
  const json line = JsonLine(info.Out);
  EXPECT_EQ(line.at("class"), "TBmpFile24");
  EXPECT_EQ(line.at("needs_fitting"), false);
  // Converting the written BMP again, with no options, must give back the same 153600 bytes, so
  // nothing was lost in the BMP.
  const fs::path again = FDir.Path() / "again.rgb565";
  ASSERT_EQ(Lcdpic({"convert", bmp.string(), "-o", again.string()}).Status, 0);
  EXPECT_TRUE(FileBytes(again) == words);
}

TEST_F(FitCommands, DefaultOptionsLeaveThePayloadByteForByte) {
  const std::string jpeg = FDir.Write("photo.jpg", PhotoJpeg(320, 240));
  for (const std::string& file : {jpeg, AlphaPng()}) {
    // SCOPED_TRACE names the file in any failure inside this loop.
    SCOPED_TRACE(file);
    const fs::path plain = FDir.Path() / "plain";
    const fs::path options = FDir.Path() / "options";
    ASSERT_EQ(Lcdpic({"convert", file, "-o", plain.string()}).Status, 0);
    // The JPEG is already 320 x 240, so exact with that size passes. The PNG gets no --size, as
    // the plain run had none.
    const std::string size = file == jpeg ? "320x240" : "";
    std::vector<std::string> args{"convert", file, "--fit", "exact", "--rotate", "0", "--dither", "none",
                                  "--background", "000000", "-o", options.string()};
    if (!size.empty()) args.insert(args.end(), {"--size", size});
    ASSERT_EQ(Lcdpic(args).Status, 0);
    EXPECT_TRUE(FileBytes(plain) == FileBytes(options));
  }
}

// Exact is what convert uses when no --fit is given, so a 320 x 240 photo aimed at a 480 x 272
// panel must fail with status 1.
TEST_F(FitCommands, ExactRefusesAnotherSizeWithStatusOne) {
  const std::string jpeg = FDir.Write("photo.jpg", PhotoJpeg(320, 240));
  const TProcessRun run =
      Lcdpic({"convert", jpeg, "--size", "480x272", "-o", (FDir.Path() / "out").string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("the picture is 320 X 240, the panel 480 X 272"), std::string::npos) << run.Err;
  // The failure leaves no output file behind, not even a partly written one.
  EXPECT_FALSE(fs::exists(FDir.Path() / "out"));
}

TEST_F(FitCommands, InfoJsonGivesOwnSizeKindAndWhetherItNeedsFitting) {
  const std::string jpeg = FDir.Write("photo.jpg", PhotoJpeg(320, 240));
  const std::string bin = FDir.Write("data.bin", Bytes{1, 2, 3});
  // The size is given as "320 X 240", the way info prints sizes, and it is accepted like
  // "320x240".
  const TProcessRun run = Lcdpic({"info", "--json", "--size", "320 X 240", AlphaPng(), jpeg, bin});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::istringstream lines(run.Out);
  std::string png, photo, data;
  std::getline(lines, png);
  std::getline(lines, photo);
  std::getline(lines, data);
  // payload_bytes 286 is 13 * 11 * 2. needs_fitting is true because 13 x 11 is not 320 x 240,
  // while the 320 x 240 photo needs no fitting.
  EXPECT_EQ(json::parse(png), (json{{"file", AlphaPng()}, {"class", "TPngFile"}, {"kind", "PNG"},
                                    {"size_text", "384B"}, {"pixel_size", "13 X 11"}, {"payload_bytes", 286},
                                    {"width", 13}, {"height", 11}, {"needs_fitting", true}}));
  EXPECT_EQ(json::parse(photo).at("needs_fitting"), false);
  EXPECT_FALSE(json::parse(data).contains("needs_fitting")) << "not a picture";
}

// What the board receives from send is what convert writes with the same
// options.
TEST_F(FitCommands, SendFitsAsConvertDoes) {
  const fs::path out = FDir.Path() / "received";
  // The board writes each picture it receives into out, numbered from 001, as the check at the end
  // reads.
  const std::string port = StartBoard({"--out", out.string(), "--panel", "320x240"});
  const std::string jpeg = FDir.Write("photo.jpg", PhotoJpeg(1000, 600));
  const std::vector<std::string> fit{"--size", "320x240", "--fit", "cover", "--rotate", "270", "--dither", "ordered"};
  std::vector<std::string> send{"send", "--port", port, "--pause-ms", "0", "--json", jpeg};
  send.insert(send.end(), fit.begin(), fit.end());
  const TProcessRun sent = Lcdpic(send);
  ASSERT_EQ(sent.Status, 0) << sent.Err;
  // Stopping the board with SIGTERM and expecting status 0 before out is read makes sure the board
  // ended cleanly and finished its file.
  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);

  const fs::path converted = FDir.Path() / "converted";
  std::vector<std::string> convert{"convert", jpeg, "-o", converted.string()};
  convert.insert(convert.end(), fit.begin(), fit.end());
  ASSERT_EQ(Lcdpic(convert).Status, 0);
  const Bytes payload = FileBytes(converted);
  ASSERT_EQ(payload.size(), 320u * 240 * 2);
  EXPECT_TRUE(FileBytes(out / "001.rgb565") == payload);
}

// One bad-option case: Name becomes the test's name and Args is the whole command line after the
// program.
struct TBadValue {
  const char* Name;
  std::vector<std::string> Args;
};

// gtest prints a case through PrintTo, so listings show the Name rather than the struct's bytes.
void PrintTo(const TBadValue& c, std::ostream* os) { *os << c.Name; }

class BadFitValue : public TCliBoardTest, public ::testing::WithParamInterface<TBadValue> {};

// a.png is never written into the folder, so a status of 1 would mean the option was taken and the
// missing file failed instead. Status 2 with empty stdout shows the option itself was refused.
TEST_P(BadFitValue, IsAUsageError) {
  const TProcessRun run = Lcdpic(GetParam().Args);
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_FALSE(run.Err.empty());
  EXPECT_TRUE(run.Out.empty()) << run.Out;
}

// A complete convert line with -o, so the only thing that differs from case to case is the added
// option.
std::vector<std::string> Convert(std::vector<std::string> extra) {
  std::vector<std::string> args{"convert", "a.png", "-o", "out"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A send line with port and size already filled in, so each case differs only by the fit option it
// adds.
std::vector<std::string> Send(std::vector<std::string> extra) {
  std::vector<std::string> args{"send", "--port", "p", "--size", "320x240", "a.png"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// gtest test names may hold only letters, digits and underscores, so each Name follows that rule.
// Rotations such as 45 and 360 are refused, as are a background that is not six bare hex digits
// and the sizes 100x100 and 1x1. A convert with no -o, --preview or --bmp has nothing to write.
INSTANTIATE_TEST_SUITE_P(
    Options, BadFitValue,
    ::testing::Values(TBadValue{"ConvertRotate45", Convert({"--rotate", "45"})},
                      TBadValue{"ConvertRotateWord", Convert({"--rotate", "left"})},
                      TBadValue{"ConvertFitUnknown", Convert({"--fit", "fill"})},
                      TBadValue{"ConvertFitNumber", Convert({"--fit", "1"})},
                      TBadValue{"ConvertDitherUnknown", Convert({"--dither", "random"})},
                      TBadValue{"ConvertBackgroundShort", Convert({"--background", "FFF"})},
                      TBadValue{"ConvertBackgroundNotHex", Convert({"--background", "12345G"})},
                      TBadValue{"ConvertSizeUnknown", Convert({"--size", "100x100"})},
                      TBadValue{"ConvertNothingToWrite", {"convert", "a.png", "--size", "320x240"}},
                      TBadValue{"SendRotate", Send({"--rotate", "360"})},
                      TBadValue{"SendFit", Send({"--fit", "zoom"})},
                      TBadValue{"SendDither", Send({"--dither", "bayer"})},
                      TBadValue{"SendBackground", Send({"--background", "#000000"})},
                      TBadValue{"InfoSize", {"info", "--size", "1x1", "a.png"}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::testing
