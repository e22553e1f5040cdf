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

// Every entry the reader gives, in order.
std::vector<TListEntry> ReadAll(const std::string& path) {
  TListFileReader reader(path);
  std::vector<TListEntry> entries;
  for (std::uint64_t i = 0; i < reader.Count(); ++i) entries.push_back(reader.Entry(i));
  return entries;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(EncodeListFile, ThreeRowsAreThreeRecordsOfHandMadeBytes) {
  const Bytes bytes = EncodeListFile({{"/pics/a.bmp", 1}, {"/pics/二.jpg", 255}, {"C:\\x.bin", 0x80}});
  ASSERT_EQ(bytes.size(), 774u);
  EXPECT_EQ(bytes, Concat({HandRecord("/pics/a.bmp", 0x01, 0x00), HandRecord("/pics/二.jpg", 0xFF, 0x00),
                           HandRecord("C:\\x.bin", 0x80, 0x00)}));
  EXPECT_EQ(bytes[258 + 256], 0xFF) << "255 at offset 256 of its record";
  EXPECT_EQ(bytes[258 + 257], 0x00) << "and 00 at offset 257";
}

// What cannot be stored whole, or would be refused when read, is never
// written: every such row is named with its reason, and the encoder throws.
TEST(EncodeListFile, RefusesRowsThatCannotBeStoredWhole) {
  const std::string longPath = "/" + std::string(299, 'p');
  const std::vector<TPlsRecord> rows = {
      {"/ok.bmp", 1}, {longPath, 7}, {"", 3}, {"/tab\there.bmp", 4}, {"/zero.bmp", 0}, {"/big.bmp", 300}};
  const auto unwritable = UnwritableRecords(rows);
  ASSERT_EQ(unwritable.size(), 5u);
  const std::vector<std::pair<TRecordFault, std::string>> expected = {
      {TRecordFault::PathTooLong, "the full path is 300 bytes, longer than the 255 a list record holds"},
      {TRecordFault::NoFile, "it names no file"},
      {TRecordFault::NoFile, "it names no file"},
      {TRecordFault::BadNumber, "picture number 0 is outside the board's 1 to 255"},
      {TRecordFault::BadNumber, "picture number 300 is outside the board's 1 to 255"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(unwritable[i].Index, i + 2);
    EXPECT_EQ(unwritable[i].Fault, expected[i].first);
    EXPECT_EQ(unwritable[i].Reason, expected[i].second);
  }
  EXPECT_THROW(EncodeListFile({{longPath, 1}}), std::invalid_argument);
  EXPECT_NO_THROW(EncodeListFile({{"/" + std::string(254, 'p'), 1}})) << "255 bytes fit";
}

TEST(ListFileReader, ReadsHandMadeRecordsAndIgnoresWhatFollowsTheName) {
  testing::TTempDir dir;
  Bytes first = HandRecord("/a.bmp", 0xFF, 0x00);
  std::fill(first.begin() + 7, first.begin() + 256, 'z');
  const std::string path = dir.Write("two.pls", Concat({first, HandRecord("/b.jpg", 0x01, 0x00)}));
  const auto entries = ReadAll(path);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Record, (TPlsRecord{"/a.bmp", 255}));
  EXPECT_EQ(entries[0].Fault, TRecordFault::None);
  EXPECT_EQ(entries[1].Record, (TPlsRecord{"/b.jpg", 1}));
  EXPECT_EQ(entries[1].Index, 2u);
  EXPECT_TRUE(ReadAll(dir.Write("empty.pls", {})).empty()) << "an empty file is an empty list";
}

// Records the board or the window could not use are given with their fault
// and reason, the others around them as they are: the reader goes on.
TEST(ListFileReader, BadRecordsAreGivenWithTheirReasonAmongTheGoodOnes) {
  testing::TTempDir dir;
  Bytes cut = HandRecord("/cut.bmp", 1, 0);
  cut.resize(42);
  const std::string path = dir.Write(
      "mixed.pls", Concat({HandRecord("/a.bmp", 1, 0), HandRecord("/b.bmp", 0x2C, 0x01), HandRecord("", 3, 0),
                           HandRecord("/c.bmp", 0, 0), HandRecord("/d\x7F.bmp", 4, 0), HandRecord("/e.bmp", 5, 0), cut}));
  const auto entries = ReadAll(path);
  ASSERT_EQ(entries.size(), 7u);
  const std::vector<std::pair<TRecordFault, std::string>> expected = {
      {TRecordFault::None, ""},
      {TRecordFault::BadNumber, "picture number 300 is outside the board's 1 to 255"},
      {TRecordFault::NoFile, "record 3 does not name a file"},
      {TRecordFault::BadNumber, "picture number 0 is outside the board's 1 to 255"},
      {TRecordFault::NoFile, "record 5 does not name a file"},
      {TRecordFault::None, ""},
      {TRecordFault::CutShort, "record 7 is cut short: the file ends after 42 of its 258 bytes"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].Fault, expected[i].first);
    EXPECT_EQ(entries[i].Reason, expected[i].second);
  }
  EXPECT_EQ(entries[5].Record, (TPlsRecord{"/e.bmp", 5}));
  EXPECT_TRUE(entries[6].Record.Name.empty()) << "nothing of a cut record is used";
}

TEST(ListFile, SavedAndReadBackThroughTheDisk) {
  testing::TTempDir dir;
  const std::string path = (dir.Path() / "list.pls").string();
  const std::vector<TPlsRecord> rows = {{"/p/one.bmp", 1}, {"/p/two.jpg", 255}};
  WriteFileAtomically(path, EncodeListFile(rows));
  EXPECT_EQ(fs::file_size(path), 2 * kPlsRecordBytes);
  const auto entries = ReadAll(path);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Record, rows[0]);
  EXPECT_EQ(entries[1].Record, rows[1]);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "no temporary file is left beside the list";
}

TEST(ListFile, ReadingAMissingFileGivesTheSystemsReason) {
  testing::TTempDir dir;
  const std::string path = (dir.Path() / "none.pls").string();
  try {
    TListFileReader reader(path);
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
// used. Only the start is judged, so a list of any length opens at once.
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
    TListFileReader reader(path);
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

INSTANTIATE_TEST_SUITE_P(
    Files, NotAList,
    ::testing::Values(TNotAListCase{"Picture", JpegLike(20000), "record 1 does not name a file"},
                      TNotAListCase{"ShortOnlyRecord", Bytes{3, 'a', 'b', 'c', 'd'},
                                    "its 5 bytes are not a whole number of 258-byte records"},
                      TNotAListCase{"EmptyFirstName", Concat({HandRecord("", 1, 0), HandRecord("/a.bmp", 2, 0)}),
                                    "record 1 does not name a file"},
                      TNotAListCase{"ControlByteInFirstName", HandRecord("/a\tb.bmp", 1, 0),
                                    "record 1 does not name a file"}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a list may name: a regular file that is there, a link to one
// counting as it. A file the system cannot reach is not called missing.
TEST(CheckListedFile, OnlyARegularFileThatIsThere) {
  testing::TTempDir dir;
  const std::string file = dir.Write("a.bmp", {1});
  fs::create_symlink(file, dir.Path() / "link.bmp");
  fs::create_symlink("loop-b.bmp", dir.Path() / "loop-a.bmp");
  fs::create_symlink("loop-a.bmp", dir.Path() / "loop-b.bmp");
  fs::create_directory(dir.Path() / "folder.bmp");
  const std::string fifo = (dir.Path() / "pipe.bmp").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string Path;
    TListedFileFault Fault;
    std::string Reason;
  } cases[] = {{file, TListedFileFault::None, ""},
               {(dir.Path() / "link.bmp").string(), TListedFileFault::None, ""},
               {(dir.Path() / "gone.bmp").string(), TListedFileFault::Missing, "No such file or directory"},
               {file + "/inside.bmp", TListedFileFault::Missing, "Not a directory"},
               {(dir.Path() / "loop-a.bmp").string(), TListedFileFault::Unreachable,
                "Too many levels of symbolic links"},
               {(dir.Path() / "folder.bmp").string(), TListedFileFault::NotRegular, "Is a directory"},
               {fifo, TListedFileFault::NotRegular, "Not a regular file"},
               {"/dev/zero", TListedFileFault::NotRegular, "Not a regular file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const TListedFile checked = CheckListedFile(c.Path);
    EXPECT_EQ(checked.Fault, c.Fault);
    EXPECT_EQ(checked.Reason, c.Reason);
  }
}

// What `lcdpic list --make` may replace without --force: only a list file.
TEST(NotAListFileReason, PicturesByNameOrStartAndOtherFiles) {
  testing::TTempDir dir;
  const struct {
    const char* Name;
    Bytes File;
    std::string Reason;
  } cases[] = {
      {"list.pls", Concat({HandRecord("/a.bmp", 1, 0), HandRecord("/b.bmp", 2, 0)}), ""},
      {"empty.pls", {}, ""},
      {"photo.JPG", Concat({HandRecord("/a.bmp", 1, 0)}), "its name is a picture's"},
      {"shot.png", {}, "its name is a picture's"},
      {"payload.bin", Bytes(258, 'b'), "its name is a picture's"},
      {"noname", JpegLike(258 * 3), "it starts as a JPEG picture does"},
      {"picture.pls", Concat({Bytes{'B', 'M'}, Bytes(256, 0)}), "it starts as a BMP picture does"},
      {"png.dat", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, "it starts as a PNG picture does"},
      {"notes.txt", Bytes(300, 'n'), "its 300 bytes are not a whole number of 258-byte records"},
      {"binary.dat", Bytes(258, 0), "record 1 does not name a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NotAListFileReason(dir.Write(c.Name, c.File)), c.Reason);
  }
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
