// On a Chinese Windows, list records hold names in the system's ANSI code
// page (936, GBK), as the older tool wrote them: its lists must open and
// name the same files, the lists we write must hold exactly the GBK bytes,
// and a path GBK cannot hold is refused before anything is written. Run
// with a Chinese locale (LANG=zh_CN.UTF-8), which gives Wine's processes the
// code page 936.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "download/list_file.h"
#include "pictures/file_info.h"
#include "temp_dir.h"

namespace lcdpic {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using download::TRecordFault;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// "用户\图片\样图 1.bmp" in GBK, byte by byte.
const Bytes kGbkName = {0xD3, 0xC3, 0xBB, 0xA7, '\\', 0xCD, 0xBC, 0xC6, 0xAC, '\\',
                        0xD1, 0xF9, 0xCD, 0xBC, ' ',  '1',  '.',  'b',  'm',  'p'};

// One record of the old tool: length, name, zero padding, number.
Bytes Record(const Bytes& name, std::uint16_t number) {
  Bytes record(download::kPlsRecordBytes, 0);
  record[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), record.begin() + 1);
  record[download::kPlsNumberOffset] = static_cast<std::uint8_t>(number & 0xFF);
  record[download::kPlsNumberOffset + 1] = static_cast<std::uint8_t>(number >> 8);
  return record;
}

class ChineseListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "needs the Chinese code page: run with LANG=zh_CN.UTF-8";
    // The folder's own path is ASCII, so its GBK bytes are its UTF-8 ones.
    const std::string folder = Utf8(FDir.Path());
    ASSERT_TRUE(std::all_of(folder.begin(), folder.end(), [](char c) { return (c & 0x80) == 0; })) << folder;
    FGbkPath.assign(folder.begin(), folder.end());
    FGbkPath.push_back('\\');
    FGbkPath.insert(FGbkPath.end(), kGbkName.begin(), kGbkName.end());
    FPicture = FDir.Path() / fs::path(u8"用户") / fs::path(u8"图片") / fs::path(u8"样图 1.bmp");
  }

  testing::TTempDir FDir;
  Bytes FGbkPath;
  fs::path FPicture;
};

TEST_F(ChineseListTest, AListOfTheOlderToolOpensAndAListWeWriteHoldsTheSameGbkBytes) {
  fs::create_directories(FPicture.parent_path());
  {
    std::ofstream out(FPicture, std::ios::binary);
    const Bytes bmp = testing::GradientBmp24(8, 8);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  const Bytes oldList = Record(FGbkPath, 7);
  const std::string list = FDir.Write("old.pls", oldList);

  download::TListFileReader reader(list);
  ASSERT_EQ(reader.Count(), 1u);
  const download::TListEntry entry = reader.Entry(0);
  ASSERT_EQ(entry.Fault, TRecordFault::None) << entry.Reason;
  EXPECT_EQ(entry.Record.Name, Utf8(FPicture));
  EXPECT_EQ(entry.Record.Number, 7);
  EXPECT_EQ(entry.StoredBytes, FGbkPath.size());
  const download::TListedFile file = download::CheckListedFile(entry.Record.Name);
  EXPECT_EQ(file.Fault, download::TListedFileFault::None) << file.Reason;
  EXPECT_NE(pictures::CreateFileInfo(entry.Record.Name), nullptr);

  EXPECT_EQ(download::EncodeListFile({entry.Record}), oldList);
}

TEST_F(ChineseListTest, APathGbkCannotHoldWholeIsRefusedBeforeAnythingIsWritten) {
  const std::string folder = Utf8(FDir.Path()) + "\\";
  // 图 is three bytes of UTF-8 but two of GBK: the record's limit counts GBK.
  const auto chinese = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "图";
    return text;
  };
  const std::size_t fits = (download::kPlsNameBytes - folder.size()) / 2;
  const struct {
    const char* Case;
    std::string Name;
    TRecordFault Fault;
    std::string Reason;
  } cases[] = {
      {"fits in GBK bytes", folder + chinese(fits), TRecordFault::None, ""},
      {"one character over", folder + chinese(fits + 1), TRecordFault::PathTooLong,
       "the full path is " + std::to_string(folder.size() + 2 * (fits + 1)) +
           " bytes, longer than the 255 a list record holds"},
      {"an emoji", folder + "a\xF0\x9F\x98\x80.bmp", TRecordFault::NotSystemText,
       "the full path cannot be stored: the system's code page 936 cannot hold \"\xF0\x9F\x98\x80\" (U+1F600)"},
      {"Thai after Chinese", folder + "图\xE0\xB8\x81.bmp", TRecordFault::NotSystemText,
       "the full path cannot be stored: the system's code page 936 cannot hold \"\xE0\xB8\x81\" (U+0E01)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const download::TListEntry entry = download::CheckRecordForWriting({c.Name, 1});
    EXPECT_EQ(entry.Fault, c.Fault);
    EXPECT_EQ(entry.Reason, c.Reason);
    if (c.Fault == TRecordFault::None) {
      EXPECT_EQ(download::EncodeListFile({{c.Name, 1}})[0], folder.size() + 2 * fits);
    } else {
      EXPECT_THROW(download::EncodeListFile({{c.Name, 1}}), std::invalid_argument);
    }
  }
}

TEST_F(ChineseListTest, ARecordWhoseBytesAreNoGbkNamesNoFileAndTheOthersAreUsed) {
  Bytes bytes = Record({'C', ':', '\\', 0xFF, '.', 'b', 'm', 'p'}, 1);
  const Bytes good = Record(FGbkPath, 2);
  bytes.insert(bytes.begin(), good.begin(), good.end());
  download::TListFileReader reader(FDir.Write("mixed.pls", bytes));

  const download::TListEntry first = reader.Entry(0);
  EXPECT_EQ(first.Fault, TRecordFault::None) << first.Reason;
  EXPECT_EQ(first.Record.Name, Utf8(FPicture));
  const download::TListEntry second = reader.Entry(1);
  EXPECT_EQ(second.Fault, TRecordFault::NotSystemText);
  EXPECT_EQ(second.Reason, "record 2 does not name a file: its bytes are no text of the system's code page 936");
  EXPECT_FALSE(download::NamesAFile(second));
}

}  // namespace
}  // namespace lcdpic
