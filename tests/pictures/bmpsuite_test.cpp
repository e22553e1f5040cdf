// The shared BMP suite: good files load with the class and kind their
// format implies and show and send the picture they should; bad and
// questionable files never crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>

#include "pictures/bitmap_convert.h"
#include "pictures/bmp_class.h"
#include "pictures/file_info.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using pictures::TFileClass;

// The suite's root, under the test-data folder fixed at build time; its `g` folder holds the good
// files and `b`, `q` and `x` the bad, questionable and extra ones.
fs::path Suite() { return fs::path(LCDPIC_TESTDATA_DIR) / "bmpsuite"; }

class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a missing suite shows as this
    // one message rather than as every file failing to load.
    ASSERT_TRUE(fs::is_directory(Suite() / "g")) << "BMP suite missing at " << Suite();
  }
};

// Each good file's class and kind, as the window's file-type cell and
// `lcdpic info` name it.
struct TGoodFile {
  // Compared with the entry's Class(); only some formats get a class of their own, while bit-field
  // and palette files share BmpFile and differ only in their kind.
  TFileClass Class;
  // The text the entry stores in FFileType.
  const char* Kind;
  // The English name BmpKind gives for the file's stored format.
  const char* English;
};

// Keyed by file name. The first test walks the folder against this map and also checks the count,
// so a file added to or removed from `g` fails until this map follows it.
const std::map<std::string, TGoodFile> kGoodFiles{
    {"pal1.bmp", {TFileClass::BmpFile, "BMP 1位", "1-bit BMP"}},
    {"pal1bg.bmp", {TFileClass::BmpFile, "BMP 1位", "1-bit BMP"}},
    {"pal1wb.bmp", {TFileClass::BmpFile, "BMP 1位", "1-bit BMP"}},
    {"pal4.bmp", {TFileClass::BmpFile, "BMP 4位", "4-bit BMP"}},
    {"pal4gs.bmp", {TFileClass::BmpFile, "BMP 4位", "4-bit BMP"}},
    {"pal4rle.bmp", {TFileClass::BmpFile, "BMP 4位 RLE", "4-bit BMP, run-length"}},
    {"pal8-0.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8gs.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8nonsquare.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8os2.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8rle.bmp", {TFileClass::BmpFile, "BMP 8位 RLE", "8-bit BMP, run-length"}},
    {"pal8topdown.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8v4.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8v5.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8w124.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8w125.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"pal8w126.bmp", {TFileClass::BmpFile, "BMP 8位", "8-bit BMP"}},
    {"rgb16-565.bmp", {TFileClass::BmpFile16, "16位BMP", "16-bit BMP"}},
    {"rgb16-565pal.bmp", {TFileClass::BmpFile16, "16位BMP", "16-bit BMP"}},
    {"rgb16.bmp", {TFileClass::BmpFile, "BMP 16位 5-5-5", "16-bit BMP 5-5-5"}},
    {"rgb16bfdef.bmp", {TFileClass::BmpFile, "BMP 16位 5-5-5", "16-bit BMP 5-5-5"}},
    {"rgb24.bmp", {TFileClass::BmpFile24, "24位BMP", "24-bit BMP"}},
    {"rgb24pal.bmp", {TFileClass::BmpFile24, "24位BMP", "24-bit BMP"}},
    {"rgb32.bmp", {TFileClass::BmpFile32, "32位BMP", "32-bit BMP"}},
    {"rgb32bf.bmp", {TFileClass::BmpFile, "BMP 32位 8-8-8", "32-bit BMP 8-8-8"}},
    {"rgb32bfdef.bmp", {TFileClass::BmpFile, "BMP 32位 8-8-8", "32-bit BMP 8-8-8"}},
};

// A dynamic_cast to a reference throws std::bad_cast when the entry is no picture, which fails the
// test. The reference lives only as long as the entry; Rgb keeps both in one full expression, so
// the temporary entry still exists when ToRgb24 reads it.
const pictures::TImgFile& Picture(const std::unique_ptr<pictures::TFileInfo>& entry) {
  return dynamic_cast<const pictures::TImgFile&>(*entry);
}

std::vector<std::uint8_t> Rgb(const std::string& name) {
  return pictures::ToRgb24(Picture(pictures::CreateFileInfo((Suite() / "g" / name).string())).FBitmap);
}

std::vector<std::uint8_t> Payload(const std::string& name) {
  return pictures::CreateFileInfo((Suite() / "g" / name).string())->FPayload;
}

// The decoded colours cut to RGB565, high byte first.
std::vector<std::uint8_t> CutToRgb565(const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> words;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    const unsigned word = ((rgb[i] >> 3) << 11) | ((rgb[i + 1] >> 2) << 5) | (rgb[i + 2] >> 3);
    words.insert(words.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
  }
  return words;
}

TEST_F(BmpSuite, GoodFilesLoadWithTheClassAndKindOfTheirFormat) {
  std::size_t seen = 0;
  // Walking the folder rather than the map catches unknown files, and `seen` catches files the map
  // names but the folder lacks.
  for (const auto& file : fs::directory_iterator(Suite() / "g")) {
    const std::string name = file.path().filename().string();
    SCOPED_TRACE(name);
    const auto it = kGoodFiles.find(name);
    // ASSERT ends the whole test at the first unknown file.
    ASSERT_NE(it, kGoodFiles.end()) << "a good file this test does not know";
    const auto entry = pictures::CreateFileInfo(file.path().string());
    EXPECT_EQ(entry->Class(), it->second.Class);
    EXPECT_EQ(entry->FFileType, it->second.Kind);
    // Every good file is expected to load as a TBmpFile; any other type throws std::bad_cast here.
    const auto& bmp = dynamic_cast<const pictures::TBmpFile&>(*entry);
    EXPECT_EQ(pictures::BmpKind(bmp.FStoredFormat).English, it->second.English);
    ++seen;
  }
  EXPECT_EQ(seen, kGoodFiles.size()) << "good files missing from the suite";
}

// Whatever packs a kind, the board gets the colours the file holds (as the
// reader decodes them) cut to RGB565: never zeros, never swapped bytes.
TEST_F(BmpSuite, GoodFilesAreSentInTheirColours) {
  for (const auto& [name, good] : kGoodFiles) {
    SCOPED_TRACE(name);
    const auto entry = pictures::CreateFileInfo((Suite() / "g" / name).string());
    const auto& picture = Picture(entry);
    // The payload must equal what the decoded colours give when cut by the rule above, so a packer
    // that swaps bytes or drops colours for one kind differs here.
    EXPECT_EQ(picture.FPayload, CutToRgb565(pictures::ToRgb24(picture.FBitmap)));
    // The payload must not be all zeros; an empty payload also fails, since its zero count equals
    // its size of 0.
    EXPECT_NE(std::count(picture.FPayload.begin(), picture.FPayload.end(), 0), std::ssize(picture.FPayload));
  }
}

// Files that store one picture in different ways must show and send it
// identically.
TEST_F(BmpSuite, OnePictureStoredManyWaysShowsAndSendsTheSame) {
  // The first file of each group is the reference that the others are compared with, both as
  // decoded colours and as the bytes sent.
  const std::vector<std::vector<std::string>> groups{
      {"pal8.bmp", "pal8-0.bmp", "pal8os2.bmp", "pal8rle.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp"},
      {"pal4.bmp", "pal4rle.bmp"},
      {"rgb24.bmp", "rgb24pal.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp"},
      {"rgb16.bmp", "rgb16bfdef.bmp"},
      {"rgb16-565.bmp", "rgb16-565pal.bmp"},
  };
  for (const auto& group : groups) {
    const auto first = Rgb(group[0]);
    const auto sent = Payload(group[0]);
    for (std::size_t i = 1; i < group.size(); ++i) {
      EXPECT_EQ(Rgb(group[i]), first) << group[i] << " vs " << group[0];
      EXPECT_EQ(Payload(group[i]), sent) << group[i] << " vs " << group[0];
    }
  }
}

// Fewer bits per channel may only cost the precision they lack.
TEST_F(BmpSuite, SixteenBitPicturesMatchTheTrueColourOne) {
  const auto reference = Rgb("rgb24.bmp");
  // A 5-bit channel drops three low bits, so each byte may differ from the 24-bit reference by at
  // most 7; the tolerance of 8 allows that and no more.
  for (const auto& [name, tolerance] : std::vector<std::pair<std::string, int>>{{"rgb16.bmp", 8}, {"rgb16-565.bmp", 8}}) {
    const auto picture = Rgb(name);
    ASSERT_EQ(picture.size(), reference.size()) << name;
    int worst = 0;
    // The bytes are promoted to int before subtracting, so the difference is signed and std::abs
    // gives its size.
    for (std::size_t i = 0; i < picture.size(); ++i) worst = std::max(worst, std::abs(picture[i] - reference[i]));
    EXPECT_LE(worst, tolerance) << name;
  }
}

// Bad and questionable files either load consistently or fail with one of
// the operator's texts; a crash, hang or huge allocation fails the run.
TEST_F(BmpSuite, BadAndQuestionableFilesLoadOrFailCleanly) {
  for (const char* folder : {"b", "q", "x"}) {
    // A suite without one of these folders is passed over, unlike `g`, which SetUp requires.
    if (!fs::is_directory(Suite() / folder)) continue;
    for (const auto& file : fs::directory_iterator(Suite() / folder)) {
      SCOPED_TRACE(file.path().string());
      try {
        const auto entry = pictures::CreateFileInfo(file.path().string());
        const auto& picture = dynamic_cast<const pictures::TImgFile&>(*entry);
        // The width is cast to size_t before multiplying, so the product cannot overflow int; a
        // loaded picture must hold two bytes per pixel.
        EXPECT_EQ(picture.FPayload.size(), static_cast<std::size_t>(picture.FWidth) * picture.FHeight * 2);
        EXPECT_EQ(picture.FBitmap.Width(), picture.FWidth);
        // Three RGB bytes for every two payload bytes, that is, one colour per pixel on both
        // sides.
        EXPECT_EQ(pictures::ToRgb24(picture.FBitmap).size(), picture.FPayload.size() / 2 * 3);
      } catch (const pictures::TLoadError& e) {
        // Exceptions other than TLoadError are not caught and fail the test, as does a cast to
        // TImgFile that throws.
        EXPECT_EQ(e.Text(), "Bitmap image is not valid");
        EXPECT_NE(e.Detail(), "") << "a refusal that does not say what is wrong";
      }
    }
  }
}

// The refused files of the suite, each with what its header gets wrong.
TEST_F(BmpSuite, RefusedFilesNameWhatIsWrong) {
  // Paths are relative to the suite root, since the files come from more than one folder.
  const std::vector<std::pair<std::string, std::string>> refused{
      {"b/badbitcount.bmp", "unsupported bits per pixel: 30000"},
      {"b/badplanes.bmp", "bad planes field: 30000, not 1"},
      {"b/badwidth.bmp", "bad size field: width -127, height 64"},
      {"b/reallybig.bmp", "3000000 x 2000000 pixels is more than a picture may have (16384 a side, 16777216 in all)"},
      {"b/rletopdown.bmp", "run-length pixels stored top-down"},
      {"b/shortfile.bmp", "the pixel rows need 1024 bytes, the file holds 211 bytes after offset 62"},
      {"q/pal1huffmsb.bmp", "unsupported compression 3 at 1 bits per pixel"},
      {"q/pal8os2v2-16.bmp", "bad info header size field: 16 bytes (12, or 40 to 124)"},
      {"q/rgb24jpeg.bmp", "unsupported bits per pixel: 0"},
      {"q/rgb24rle24.bmp", "unsupported compression 4 at 24 bits per pixel"},
      {"q/rgba32abf.bmp", "unsupported compression 6 at 32 bits per pixel"},
      {"x/ba-bm.bmp", "the file does not start with \"BM\""},
  };
  for (const auto& [name, detail] : refused) {
    try {
      pictures::CreateFileInfo((Suite() / name).string());
      // ADD_FAILURE does not stop the loop, so each remaining file is still checked.
      ADD_FAILURE() << name << " loaded";
    } catch (const pictures::TLoadError& e) {
      // what() joins the operator's text and the detail with a newline, while OneLine joins them
      // with ": "; both are checked.
      EXPECT_EQ(std::string(e.what()), "Bitmap image is not valid\n" + detail) << name;
      EXPECT_EQ(e.OneLine(), "Bitmap image is not valid: " + detail) << name;
    }
  }
}

}  // namespace
}  // namespace lcdpic::testing
