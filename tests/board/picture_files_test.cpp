// What a person finds in the output folder: the raw payload as received and
// a PNG that any decoder shows with the panel's colours.
#include "board/picture_files.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lcdpic::board {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

TEST(Rgb565ToRgb888, WorkedPixels) {
  struct TCase {
    const char* Name;
    // The expected values fit repeating each channel's top bits into its low bits: five-bit red
    // 0x10 gives 0x84, six-bit green 0x20 gives 0x82, and a one-step channel gives 0x08 or 0x04.
    Bytes Word;  // high byte first, as on the wire
    Bytes Rgb;
  };
  const std::vector<TCase> cases = {
      {"black", {0x00, 0x00}, {0x00, 0x00, 0x00}},
      {"white stays full scale", {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
      {"red", {0xF8, 0x00}, {0xFF, 0x00, 0x00}},
      {"green", {0x07, 0xE0}, {0x00, 0xFF, 0x00}},
      {"blue", {0x00, 0x1F}, {0x00, 0x00, 0xFF}},
      {"gray 0x80 as packed", {0x84, 0x10}, {0x84, 0x82, 0x84}},
      {"one step of each channel", {0x08, 0x21}, {0x08, 0x04, 0x08}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Rgb565ToRgb888(c.Word), c.Rgb);
  }
}

class PictureFilesTest : public ::testing::Test {
 protected:
  // Each test gets a folder named from the run's random seed and the test's name, emptied before
  // and removed after, so tests and runs do not share files.
  void SetUp() override {
    FDir = fs::temp_directory_path() /
           ("lcdpic-board-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  static Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path FDir;
};

// Red, green / blue, white: each pixel's colour is known without our code.
TBoardPicture FourColours() {
  // Picture 7, two by two, with the pixels red, green, blue and white as RGB565 words, high byte
  // first.
  return {7, 2, 2, {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF}};
}

TEST_F(PictureFilesTest, WritesRawAndAPngThatDecodesToThePanelColours) {
  const TFileResult result = WritePictureFiles(FDir, FourColours());
  ASSERT_TRUE(result.Ok()) << result.Path << ": " << result.Cause.text;
  // Names are the picture number padded to three digits, the raw file listed before the PNG.
  EXPECT_EQ(result.Written, (std::vector<std::string>{(FDir / "007.rgb565").string(),
                                                      (FDir / "007.png").string()}));
  EXPECT_EQ(ReadAll(FDir / "007.rgb565"), FourColours().Payload);

  png_image image;
  // libpng's simplified reader needs a zeroed png_image with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, (FDir / "007.png").c_str()), 0) << image.message;
  // Asking for 8-bit RGB gives three bytes per pixel, twelve for the 2 × 2 image.
  image.format = PNG_FORMAT_RGB;
  Bytes rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(rgb, (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

  for (const auto& entry : fs::directory_iterator(FDir)) {
    // Any file left with the .part extension means a write did not finish its rename.
    EXPECT_NE(entry.path().extension(), ".part") << "temporary file left behind";
  }
}

TEST_F(PictureFilesTest, APictureWithoutPixelsGetsOnlyItsEmptyRawFile) {
  // Width 0 means no pixels: the raw file is written empty and no PNG is made.
  const TFileResult result = WritePictureFiles(FDir, {12, 0, 5, {}});
  ASSERT_TRUE(result.Ok()) << result.Cause.text;
  EXPECT_TRUE(fs::exists(FDir / "012.rgb565"));
  EXPECT_EQ(fs::file_size(FDir / "012.rgb565"), 0u);
  EXPECT_FALSE(fs::exists(FDir / "012.png"));
}

TEST_F(PictureFilesTest, AMissingFolderIsReportedWithTheSystemError) {
  const TFileResult result = WritePictureFiles(FDir / "absent", FourColours());
  EXPECT_EQ(result.Kind, TFileFailure::System);
  EXPECT_EQ(result.Cause.number, ENOENT);
  // The raw file is the first one written, so the failure names it and nothing is listed as
  // written.
  EXPECT_NE(result.Path.find("007.rgb565"), std::string::npos);
  EXPECT_EQ(result.Cause.text, std::strerror(ENOENT));
  EXPECT_TRUE(result.Written.empty());
}

}  // namespace
}  // namespace lcdpic::board
