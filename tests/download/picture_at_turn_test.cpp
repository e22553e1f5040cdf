// Loading a listed picture when its turn comes: the file as it is then,
// refused with its reason when it is gone, no longer a picture or of
// another size; and the facts a list keeps telling a changed file.
#include "download/picture_at_turn.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bmp_builder.h"
#include "temp_dir.h"

namespace lcdpic::download {
namespace {

constexpr protocol::TLcdSize kPanel{320, 240};

struct TTurnCase {
  const char* Name;
  std::string File;
  std::vector<std::uint8_t> Bytes;  // nothing written when empty
  TTurnRefusal Refusal;
  const char* ReasonStart;
  pictures::TPictureSize Size;
};

TEST(PictureAtTurn, LoadsWhatFitsThePanelAndRefusesTheRestWithTheReason) {
  testing::TTempDir dir;
  const TTurnCase cases[] = {
      {"a picture of the panel's size", "fits.bmp", testing::GradientBmp24(320, 240), TTurnRefusal::None, "", {320, 240}},
      {"a file gone", "gone.bmp", {}, TTurnRefusal::Unreadable, "Cannot open file", {}},
      {"a broken picture", "broken.bmp", {'B', 'M', 1, 2}, TTurnRefusal::Unreadable, "Bitmap image is not valid", {}},
      {"another size", "big.bmp", testing::GradientBmp24(640, 480), TTurnRefusal::OtherSize,
       "the picture is 640 X 480", {640, 480}},
      {"no picture", "notes.txt", {'x'}, TTurnRefusal::NotAPicture, "no longer a picture", {}},
  };
  for (const TTurnCase& c : cases) {
    const std::string path =
        c.Bytes.empty() ? (dir.Path() / c.File).string() : dir.Write(c.File, c.Bytes);
    const TTurnLoad load = LoadPictureAtTurn(path, kPanel);
    EXPECT_EQ(load.Refusal, c.Refusal) << c.Name;
    EXPECT_EQ(load.Entry != nullptr, c.Refusal == TTurnRefusal::None) << c.Name;
    EXPECT_EQ(load.Reason.rfind(c.ReasonStart, 0), 0u) << c.Name << ": " << load.Reason;
    EXPECT_EQ(load.Size, c.Size) << c.Name;
    if (load.Entry) {
      EXPECT_EQ(load.Entry->FPayload.size(), 320u * 240 * 2) << c.Name;
      EXPECT_EQ(load.Entry->FPayload, pictures::CreateFileInfo(path)->FPayload) << c.Name;
    }
  }
}

// A file written again with other contents is told from the facts kept
// for it, even when its length stays.
TEST(PictureAtTurn, FactsTellAFileChangedSinceTheyWereTaken) {
  testing::TTempDir dir;
  const std::string path = dir.Write("p.bmp", testing::GradientBmp24(320, 240));
  const TFileFacts kept = ReadFileFacts(path);
  EXPECT_TRUE(kept.IsPicture);
  EXPECT_EQ(kept.Kind, "24位BMP");
  EXPECT_EQ(kept.PixelSize, "320 X 240");
  EXPECT_EQ(kept.SizeText, "225K");
  EXPECT_EQ(kept.Size, (pictures::TPictureSize{320, 240}));
  EXPECT_EQ(ReadFileFacts(path), kept) << "an unchanged file";

  // Same length, written later: only the stamp tells.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  const TFileFacts touched = ReadFileFacts(path);
  EXPECT_NE(touched, kept);
  EXPECT_EQ(touched.Stamp.Size, kept.Stamp.Size);

  dir.Write("p.bmp", testing::GradientBmp24(480, 272));
  const TFileFacts resized = ReadFileFacts(path);
  EXPECT_EQ(resized.PixelSize, "480 X 272");
  EXPECT_NE(resized.Stamp, touched.Stamp);

  std::filesystem::remove(path);
  EXPECT_EQ(StampOf(path), TFileStamp{}) << "a file gone has no stamp";
  EXPECT_THROW(ReadFileFacts(path), pictures::TLoadError);
}

}  // namespace
}  // namespace lcdpic::download
