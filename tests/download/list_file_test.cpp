// List files as the bytes on the disk: records built by hand, offsets
// checked one by one, and saves that fail half way.
#include "download/list_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "temp_dir.h"

namespace lcdpic::download {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A record written byte by byte, independently of the encoder.
Bytes HandRecord(const std::string& name, std::uint8_t numberLo, std::uint8_t numberHi) {
  Bytes record(kPlsRecordBytes, 0);
  record[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), record.begin() + 1);
  record[256] = numberLo;
  record[257] = numberHi;
  return record;
}

TEST(EncodeListFile, ThreeRowsAreThreeRecordsOfHandMadeBytes) {
  const Bytes bytes = EncodeListFile({{"/pics/a.bmp", 1}, {"/pics/二.jpg", 255}, {"", 300}});
  ASSERT_EQ(bytes.size(), 774u);
  Bytes expected = HandRecord("/pics/a.bmp", 0x01, 0x00);
  const Bytes second = HandRecord("/pics/二.jpg", 0xFF, 0x00);
  const Bytes third = HandRecord("", 0x2C, 0x01);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), third.begin(), third.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes[258 + 256], 0xFF) << "255 at offset 256 of its record";
  EXPECT_EQ(bytes[258 + 257], 0x00) << "and 00 at offset 257";
}

TEST(EncodeListFile, NumbersKeepTheirLow16Bits) {
  EXPECT_EQ(EncodeListFile({{"x", 0x12345}}), HandRecord("x", 0x45, 0x23));
  EXPECT_EQ(EncodeListFile({{"x", -1}}), HandRecord("x", 0xFF, 0xFF));
}

TEST(EncodeListFile, LongPathIsCutTo255Bytes) {
  const std::string path = "/" + std::string(299, 'p');
  const Bytes bytes = EncodeListFile({{path, 7}});
  ASSERT_EQ(bytes.size(), kPlsRecordBytes);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[256], 7) << "the number is not pushed along by the long name";
  const auto rows = DecodeListFile(bytes);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, path.substr(0, 255));
}

TEST(DecodeListFile, ReadsHandMadeRecordsWithNumbersAsStored) {
  Bytes bytes = HandRecord("/a.bmp", 0x2C, 0x01);
  const Bytes second = HandRecord("/b.jpg", 0xFF, 0xFF);
  bytes.insert(bytes.end(), second.begin(), second.end());
  EXPECT_EQ(DecodeListFile(bytes), (std::vector<TPlsRecord>{{"/a.bmp", 300}, {"/b.jpg", 65535}}));
}

TEST(DecodeListFile, IgnoresWhatFollowsTheNameInItsField) {
  Bytes record = HandRecord("/a.bmp", 3, 0);
  std::fill(record.begin() + 7, record.begin() + 256, 'z');
  EXPECT_EQ(DecodeListFile(record), (std::vector<TPlsRecord>{{"/a.bmp", 3}}));
}

TEST(DecodeListFile, ShortLastRecordKeepsTheEarlierRecordsBytes) {
  // 300 bytes: one whole record and 42 bytes that overwrite only the start
  // of the reused buffer.
  Bytes bytes = HandRecord("/first/picture.bmp", 0x09, 0x01);
  Bytes tail(42, 'q');
  tail[0] = 30;  // a name of 30 bytes: 29 from the tail, the 30th from the first record
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  ASSERT_EQ(bytes.size(), 300u);
  const auto rows = DecodeListFile(bytes);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (TPlsRecord{"/first/picture.bmp", 265}));
  EXPECT_EQ(rows[1].Number, 265) << "the second record carries the first one's number";
  EXPECT_EQ(rows[1].Name, std::string(41, 'q').substr(0, 30));
}

TEST(DecodeListFile, ShortOnlyRecordReadsZerosBeyondTheFile) {
  const Bytes bytes = {3, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(DecodeListFile(bytes), (std::vector<TPlsRecord>{{"abc", 0}}));
  EXPECT_TRUE(DecodeListFile(Bytes{}).empty());
}

TEST(ListFile, SavedAndReadBackThroughTheDisk) {
  testing::TTempDir dir;
  const std::string path = (dir.Path() / "list.pls").string();
  const std::vector<TPlsRecord> rows = {{"/p/one.bmp", 1}, {"/p/two.jpg", 300}};
  WriteFileAtomically(path, EncodeListFile(rows));
  EXPECT_EQ(fs::file_size(path), 2 * kPlsRecordBytes);
  EXPECT_EQ(DecodeListFile(ReadListFileBytes(path)), rows);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "no temporary file is left beside the list";
}

TEST(ListFile, ReadingAMissingFileGivesTheSystemsReason) {
  testing::TTempDir dir;
  const std::string path = (dir.Path() / "none.pls").string();
  try {
    ReadListFileBytes(path);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
}

// Every failure leaves the old list byte for byte and no temporary file.
class FailedSave : public ::testing::Test {
 public:
  void SetUp() override {
    FOld = EncodeListFile({{"/old/list/entry.bmp", 42}});
    FPath = FDir.Write("list.pls", FOld);
    FNew = EncodeListFile(std::vector<TPlsRecord>(40, {"/new/entry.bmp", 1}));
  }

  // What WriteFileAtomically threw.
  std::string SaveError(const std::string& path) {
    try {
      WriteFileAtomically(path, FNew);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    ADD_FAILURE() << "the save did not fail";
    return {};
  }

  void ExpectOnlyTheOldList() {
    EXPECT_EQ(Slurp(FPath), FOld) << "the old list is unchanged";
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(FDir.Path())) names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"list.pls"}) << "the temporary file is gone";
  }

  testing::TTempDir FDir;
  std::string FPath;
  Bytes FOld;
  Bytes FNew;
};

// A disk that fills up half way through the write: the process may write
// no file larger than 4 KiB, and the new list is 10 KiB.
TEST_F(FailedSave, WriteThatRunsOutOfRoom) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = SaveError(FPath);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previousSignal);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_NE(error.find(FPath), std::string::npos) << error;
  ExpectOnlyTheOldList();
}

TEST_F(FailedSave, TargetThatIsAFolder) {
  const fs::path folder = FDir.Path() / "folder.pls";
  fs::create_directory(folder);
  fs::create_directory(folder / "inside");
  const std::string error = SaveError(folder.string());
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder / "inside")) << "the folder keeps its contents";
  fs::remove_all(folder);
  ExpectOnlyTheOldList();
}

// Refused as cp refuses it, also for the administrator, whom the system
// would let replace it.
TEST_F(FailedSave, TargetThatIsReadOnly) {
  fs::permissions(FPath, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(SaveError(FPath), "Cannot save file \"" + FPath + "\". Permission denied");
  EXPECT_EQ(fs::status(FPath).permissions(), fs::perms::owner_read | fs::perms::group_read);
  ExpectOnlyTheOldList();
}

TEST_F(FailedSave, FolderThatDoesNotExist) {
  const std::string error = SaveError((FDir.Path() / "no-such-folder" / "list.pls").string());
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  ExpectOnlyTheOldList();
}

// Targets that exist and are no regular file: refused before anything is
// written, left as they were, and no temporary file beside them.
enum class TSpecial { Fifo, Device, LinkToFifo };

struct TSpecialCase {
  const char* Name;
  TSpecial Kind;
};

void PrintTo(const TSpecialCase& c, std::ostream* os) { *os << c.Name; }

class SpecialTarget : public ::testing::TestWithParam<TSpecialCase> {};

TEST_P(SpecialTarget, IsRefusedAndLeftAsItWas) {
  testing::TTempDir dir;
  const fs::path special = dir.Path() / "special";
  switch (GetParam().Kind) {
    case TSpecial::Fifo:
    case TSpecial::LinkToFifo:
      ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
      break;
    case TSpecial::Device:
      // A device like /dev/full, made here so the real one is never at stake.
      if (::mknod(special.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod needs root";
      break;
  }
  fs::path target = special;
  if (GetParam().Kind == TSpecial::LinkToFifo) {
    target = dir.Path() / "link.pls";
    fs::create_symlink("special", target);
  }
  const fs::file_type before = fs::status(special).type();
  try {
    WriteFileAtomically(target.string(), EncodeListFile({{"/p/a.bmp", 1}}));
    FAIL() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot save file \"" + target.string() + "\". Not a regular file");
  }
  EXPECT_EQ(fs::status(special).type(), before) << "still the same kind of file";
  const std::size_t expectedEntries = GetParam().Kind == TSpecial::LinkToFifo ? 2 : 1;
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())),
            expectedEntries)
      << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialTarget,
                         ::testing::Values(TSpecialCase{"Fifo", TSpecial::Fifo},
                                           TSpecialCase{"Device", TSpecial::Device},
                                           TSpecialCase{"LinkToFifo", TSpecial::LinkToFifo}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A link to a list is saved through, as editors do: the file it leads to
// gets the new list, and the link stays a link, also when it leads through
// another link, a relative path, or to a file not there yet.
TEST(WriteFileAtomically, WritesThroughSymbolicLinks) {
  testing::TTempDir dir;
  fs::create_directory(dir.Path() / "real");
  const std::string target = dir.Write("real/list.pls", {1, 2, 3});
  fs::create_symlink("real/list.pls", dir.Path() / "near.pls");
  fs::create_symlink(dir.Path() / "near.pls", dir.Path() / "far.pls");
  WriteFileAtomically((dir.Path() / "far.pls").string(), Bytes{4, 5});
  EXPECT_EQ(Slurp(target), (Bytes{4, 5}));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "near.pls"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "far.pls"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "real"), fs::directory_iterator()), 1)
      << "no temporary file is left beside the target";

  fs::create_symlink("real/new.pls", dir.Path() / "dangling.pls");
  WriteFileAtomically((dir.Path() / "dangling.pls").string(), Bytes{6});
  EXPECT_EQ(Slurp(dir.Path() / "real" / "new.pls"), (Bytes{6}));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling.pls"));
}

// Files that are no list: refused, with the reason, before any record is
// used.
struct TNotAListCase {
  const char* Name;
  Bytes File;
  std::string Reason;  // what follows "is not a list file: "
};

void PrintTo(const TNotAListCase& c, std::ostream* os) { *os << c.Name; }

class NotAList : public ::testing::TestWithParam<TNotAListCase> {};

TEST_P(NotAList, IsRefusedWithItsReason) {
  testing::TTempDir dir;
  const std::string path = dir.Write("x.pls", GetParam().File);
  try {
    ReadCheckedListFile(path);
    FAIL() << "read as a list";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a list file: " + GetParam().Reason);
  }
}

// The start of a JPEG file, as the first record would hold it.
Bytes JpegLike(std::size_t size) {
  Bytes bytes(size);
  const Bytes start{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01};
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i < start.size() ? start[i] : static_cast<std::uint8_t>(i * 37);
  return bytes;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotAList,
    ::testing::Values(
        TNotAListCase{"Picture", JpegLike(20000), "its 20000 bytes are not a whole number of 258-byte records"},
        TNotAListCase{"ShortLastRecord", Concat(HandRecord("/a.bmp", 1, 0), Bytes(42, 1)),
                      "its 300 bytes are not a whole number of 258-byte records"},
        TNotAListCase{"PictureOfWholeRecords", JpegLike(2 * 258), "record 1 does not name a file"},
        TNotAListCase{"EmptyName", Concat(HandRecord("/a.bmp", 1, 0), HandRecord("", 2, 0)),
                      "record 2 does not name a file"},
        TNotAListCase{"ControlByteInName", HandRecord("/a\tb.bmp", 1, 0), "record 1 does not name a file"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadCheckedListFile, ReadsWhatTheWindowSaves) {
  testing::TTempDir dir;
  const std::vector<TPlsRecord> rows = {{"/p/一.bmp", 1}, {"C:\\pics\\two.jpg", 300}};
  const std::string path = dir.Write("list.pls", EncodeListFile(rows));
  EXPECT_EQ(ReadCheckedListFile(path), rows);
  EXPECT_TRUE(ReadCheckedListFile(dir.Write("empty.pls", {})).empty());
}

TEST(WriteFileAtomically, ReplacingKeepsTheOldFilesPermissions) {
  testing::TTempDir dir;
  const std::string path = dir.Write("list.pls", {1, 2, 3});
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteFileAtomically(path, Bytes{4, 5});
  EXPECT_EQ(Slurp(path), (Bytes{4, 5}));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace lcdpic::download
