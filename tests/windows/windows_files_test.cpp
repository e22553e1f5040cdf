// File names on Windows are UTF-16 underneath; ours are UTF-8. A picture or
// a list under a Chinese name must open and save as under any other, and a
// save that fails must leave the old file and no debris.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bmp_builder.h"
#include "download/list_file.h"
#include "pictures/file_info.h"
#include "pictures/load_error.h"
#include "temp_dir.h"

namespace lcdpic {
namespace {

namespace fs = std::filesystem;

// The path's UTF-8 bytes are copied char by char into a plain std::string, because u8string holds
// char8_t and the code under test takes UTF-8 in std::string.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// An ASSERT here ends only this helper, not the test: a failed write lets the test go on, and it
// then fails at its later checks.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << Utf8(path);
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as empty.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts only the folder's direct entries, not nested ones, so a temporary file left beside the
// target by a save shows as one entry too many.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsFilesTest, APictureUnderAChineseNameLoadsAndAFolderIsRefusedWithTheSystemsText) {
  testing::TTempDir dir;
  const fs::path folder = dir.Path() / fs::path(u8"图片");
  fs::create_directories(folder);
  const fs::path picture = folder / fs::path(u8"开机画面.bmp");
  WriteBytes(picture, testing::GradientBmp24(32, 24));

  // The Chinese name goes in as UTF-8 and must reach the same file that the wide-character path
  // wrote.
  const auto entry = pictures::CreateFileInfo(Utf8(picture));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FFileName, Utf8(picture));
  const auto& image = dynamic_cast<const pictures::TImgFile&>(*entry);
  EXPECT_EQ(image.FWidth, 32);
  EXPECT_EQ(image.FHeight, 24);
  // Two payload bytes per pixel: 32 × 24 pixels give 1536 bytes.
  EXPECT_EQ(image.FPayload.size(), 32u * 24u * 2u);

  const std::string prefix = "Cannot open file \"" + Utf8(folder) + "\". ";
  try {
    (void)pictures::CreateFileInfo(Utf8(folder));
    FAIL() << "a folder loaded as a file";
  } catch (const pictures::TLoadError& error) {
    const std::string text = error.what();
    // rfind with position 0 finds the prefix only at the very start, so the message must begin
    // with it; any text after it is the system's own reason.
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "no system text";
  }
}

TEST(WindowsFilesTest, AnAtomicSaveReplacesTheOldFileWholeOrLeavesItAsItWas) {
  testing::TTempDir dir;
  const fs::path list = dir.Path() / fs::path(u8"列表.pls");
  WriteBytes(list, {1, 2, 3});
  const std::vector<std::uint8_t> fresh(5000, 0x5A);

  // Five thousand bytes replace the three old ones, and the folder must still hold just the list.
  download::WriteFileAtomically(Utf8(list), fresh);
  EXPECT_EQ(ReadBytes(list), fresh);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "a temporary file was left";

  // The parent folder 没有 does not exist, so this save must throw, and the earlier list must keep
  // its bytes.
  const fs::path nowhere = dir.Path() / fs::path(u8"没有") / "list.pls";
  try {
    download::WriteFileAtomically(Utf8(nowhere), fresh);
    FAIL() << "saved into a folder that does not exist";
  } catch (const std::runtime_error& error) {
    const std::string prefix = "Cannot save file \"" + Utf8(nowhere) + "\". ";
    const std::string text = error.what();
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "no system text";
  }
  EXPECT_EQ(ReadBytes(list), fresh);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);

  // A folder under the name is refused, and stays a folder.
  const fs::path folder = dir.Path() / fs::path(u8"文件夹.pls");
  fs::create_directory(folder);
  EXPECT_THROW(download::WriteFileAtomically(Utf8(folder), fresh), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(folder));
  // Two entries are expected, the list and this folder, so any third entry is a temporary file
  // left behind.
  EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "a temporary file was left";
}

// The existence check of a listed file reads the name as the opening does:
// a list that shows a Chinese-named picture as there must also send it.
TEST(WindowsFilesTest, AListedFileUnderAChineseNameIsFoundAsItIsOpened) {
  testing::TTempDir dir;
  const fs::path folder = dir.Path() / fs::path(u8"图片");
  fs::create_directories(folder);
  const fs::path picture = folder / fs::path(u8"样图.bmp");
  WriteBytes(picture, testing::GradientBmp24(8, 8));

  // The cases are a regular file, a folder, and a missing name in a folder that exists, each
  // expecting its own fault.
  const struct {
    fs::path Path;
    download::TListedFileFault Fault;
  } cases[] = {{picture, download::TListedFileFault::None},
               {folder, download::TListedFileFault::NotRegular},
               {folder / fs::path(u8"没有.bmp"), download::TListedFileFault::Missing}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.Path));
    const download::TListedFile file = download::CheckListedFile(Utf8(c.Path));
    EXPECT_EQ(file.Fault, c.Fault) << file.Reason;
  }
  // The name that the check passed as present must also open as a picture.
  EXPECT_NE(pictures::CreateFileInfo(Utf8(picture)), nullptr);
}

}  // namespace
}  // namespace lcdpic
