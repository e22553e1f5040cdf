// One picture file to a board without a list: what the programs that show
// a sample picture rely on, and the reason they print when it cannot go.
#include "protocol/send_picture_file.h"

#include <gtest/gtest.h>

#include "board/virtual_board.h"
#include "bmp_builder.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

// Turns text into raw file content, for files that are not valid pictures.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SendPictureFileTest : public ::testing::Test {
 protected:
  // Starts a virtual board on a pseudo-terminal; the assert ends the test early if no terminal
  // could be had.
  void SetUp() override {
    board::TLineSetupError error;
    FBoard = board::TVirtualBoard::OnPty({"", false}, &error);
    ASSERT_TRUE(FBoard) << error.What << ": " << error.Os.text;
    board::TBoardOptions options;
    // Matches the 8 by 4 pictures the tests write.
    options.Panel = {8, 4};
    FBoard->Start(options);
  }
  void TearDown() override { FBoard->Stop(); }

  TTempDir FDir;
  std::unique_ptr<board::TVirtualBoard> FBoard;
};

TEST_F(SendPictureFileTest, TheBoardStoresThePictureUnderItsNumber) {
  const std::string file = FDir.Write("small.bmp", GradientBmp24(8, 4));
  // An empty reason means the picture went.
  EXPECT_EQ(protocol::SendPictureFile(FBoard->PortPath(), file, 7), "");
  const auto stored = FBoard->Board().Picture(7);
  ASSERT_TRUE(stored.has_value());
  // The board keeps two bytes per pixel, so 8 by 4 pixels give 64 bytes.
  EXPECT_EQ(stored->Payload.size(), 8u * 4u * 2u);
}

TEST_F(SendPictureFileTest, SaysWhyAPictureCouldNotGo) {
  const std::string picture = FDir.Write("small.bmp", GradientBmp24(8, 4));
  // An ordinary file given where a port path is expected.
  const std::string notAPort = FDir.Write("not-a-port", Bytes("plain text"));
  struct TCase {
    std::string Port, File, Why;
  } cases[] = {
      {FBoard->PortPath(), (FDir.Path() / "missing.bmp").string(), "No such file or directory"},
      {FBoard->PortPath(), FDir.Write("broken.bmp", Bytes("BM but nothing more")), "Bitmap image is not valid"},
      {notAPort, picture, "cannot open " + notAPort},
  };
  for (const TCase& c : cases) {
    // Each case only needs its reason to contain the expected text.
    const std::string why = protocol::SendPictureFile(c.Port, c.File, 1);
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.File << " to " << c.Port << ": " << why;
  }
  // None of the failed sends left a picture on the board.
  EXPECT_TRUE(FBoard->Board().PictureNumbers().empty());
}

}  // namespace
}  // namespace lcdpic::testing
