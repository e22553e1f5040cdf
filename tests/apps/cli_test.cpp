// lcdpic info, convert and list: output, files written and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <tuple>

#include "bmp_builder.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Status stays -1 when the shell did not exit normally, for example when it was killed by a
// signal. Out and Err hold whatever the command wrote to its capture files.
struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Wraps text in single quotes for /bin/sh and turns each ' into '\'' (close the quote, add an
// escaped quote, reopen), so it's becomes 'it'\''s'. Spaces, colons and non-UTF-8 bytes in paths
// then reach the program unchanged.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Reads a file whole in binary mode. A file that cannot be opened gives empty text rather than an
// error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command line through std::system and sends its stdout and stderr to files of those
// names inside dir, which is why the two names show up in folder listings. Each run overwrites
// both files. stdin is /dev/null, so a command that reads input gets end of file at once.
TRun RunLcdpic(const TTempDir& dir, const std::vector<std::string>& args) {
  std::string command = Quote(LCDPIC_CLI);
  for (const std::string& a : args) command += " " + Quote(a);
  const fs::path out = dir.Path() / "stdout", err = dir.Path() / "stderr";
  // A command that blocks (on a FIFO, say) is ended rather than hang the suite.
  command = "timeout 60 " + command + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
  // std::system returns a wait status, and WEXITSTATUS takes the exit code from it. If the 60
  // seconds run out, the code is timeout's own 124.
  const int raw = std::system(command.c_str());
  TRun run;
  run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.Out = Slurp(out);
  run.Err = Slurp(err);
  return run;
}

// Splits text at newlines. A final newline adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The 2 x 2 picture whose payload is F8 00 07 E0 00 1F FF FF.
Bytes FourColours() {
  TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 2;
  // Rows are in BMP's blue, green, red byte order, top row first: red and green over blue and
  // white. As RGB565 written high byte first these are F800, 07E0, 001F and FFFF.
  layout.Rows = {{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF}};
  return BuildBmp(layout);
}

TEST(InfoCommand, JsonGivesOneObjectPerFileInOrder) {
  TTempDir dir;
  const std::string bmp = dir.Write("four.bmp", FourColours());
  // 1152 bytes is 1152/1024 = 1.125 K, which the test expects shown to two places as 1.13K.
  const std::string bin = dir.Write("data.bin", Bytes(1152, 1));
  const std::string missing = (dir.Path() / "missing.jpg").string();

  // Status is 1 because one file fails, yet every file still gets its line, in argument order.
  const TRun run = RunLcdpic(dir, {"info", "--json", bmp, bin, missing});
  EXPECT_EQ(run.Status, 1) << "one file failed";
  const auto lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  // The whole text is compared, so the key order and the absence of spaces are part of the format.
  EXPECT_EQ(lines[0], "{\"file\":\"" + bmp +
                          "\",\"class\":\"TBmpFile24\",\"kind\":\"24位BMP\",\"size_text\":\"70B\","
                          "\"pixel_size\":\"2 X 2\",\"payload_bytes\":8,\"width\":2,\"height\":2}");
  const auto binLine = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(binLine["class"], "TBinFile");
  EXPECT_EQ(binLine["size_text"], "1.13K");
  EXPECT_EQ(binLine["payload_bytes"], 0) << "a .bin file is never sent, nor read";
  EXPECT_EQ(lines[2], "{\"file\":\"" + missing + "\",\"error\":\"Cannot open file \\\"" + missing +
                          "\\\". No such file or directory\"}");
}

// What coreutils' base64 makes of the bytes: the reference for file_bytes.
std::string Base64OfCoreutils(const TTempDir& dir, const std::string& bytes) {
  // -w0 stops base64 from wrapping its output, so the result is one line, as a JSON value is. The
  // EXPECT makes a failed base64 run visible.
  const fs::path raw = dir.Path() / "raw", coded = dir.Path() / "coded";
  std::ofstream(raw, std::ios::binary) << bytes;
  const std::string command = "base64 -w0 <" + Quote(raw.string()) + " >" + Quote(coded.string());
  EXPECT_EQ(std::system(command.c_str()), 0);
  return Slurp(coded);
}

// A file name that is not UTF-8 cannot stand in JSON text as it is: its
// "file" shows U+FFFD where the bytes are not, and "file_bytes" gives the
// exact name, for a script to find the file again. A UTF-8 name gets none.
TEST(InfoCommand, JsonCarriesAFileNameThatIsNotUtf8Exactly) {
  TTempDir dir;
  // The byte E9 on its own is not valid UTF-8, so this name needs file_bytes. E4 B8 80 is one
  // complete UTF-8 character, so that name can be shown as it is.
  const std::string latin1 = dir.Write("caf\xE9.bmp", FourColours());
  const std::string utf8 = dir.Write("\xE4\xB8\x80.bmp", FourColours());
  const TRun run = RunLcdpic(dir, {"info", "--json", latin1, utf8, latin1 + ".missing"});
  const auto lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  // EF BF BD is U+FFFD in UTF-8, and it takes the place of the lone E9 byte in "file".
  const std::string shown = (dir.Path() / "caf\xEF\xBF\xBD.bmp").string();
  const auto picture = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(picture["file"], shown);
  // Write returns the full path, so file_bytes encodes the whole path, not only the file's name.
  EXPECT_EQ(picture["file_bytes"], Base64OfCoreutils(dir, latin1));
  EXPECT_EQ(picture["class"], "TBmpFile24");
  const auto plain = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(plain["file"], utf8);
  EXPECT_FALSE(plain.contains("file_bytes"));
  // The error names the file too.
  const auto failure = nlohmann::json::parse(lines[2]);
  // The error message quotes the non-UTF-8 name, so the message is not UTF-8 either and carries
  // its exact bytes in error_bytes.
  EXPECT_EQ(failure["file_bytes"], Base64OfCoreutils(dir, latin1 + ".missing"));
  EXPECT_EQ(failure["error_bytes"],
            Base64OfCoreutils(dir, "Cannot open file \"" + latin1 + ".missing\". No such file or directory"));
}

// A 2 x 1 BMP of 8 bits per pixel, red and blue through its colour table:
// payload F8 00 00 1F.
Bytes PaletteBmp() {
  TBmpLayout layout;
  layout.Width = 2;
  layout.Height = 1;
  layout.BitsPerPixel = 8;
  // Each colour table entry is four bytes (blue, green, red, unused), so entry 0 is red and entry
  // 1 is blue. The row's indexes 0 and 1 pick them in that order.
  layout.Palette = {0, 0, 255, 0, 255, 0, 0, 0};
  layout.Rows = {{0, 1}};
  return BuildBmp(layout);
}

TEST(InfoCommand, TextGivesOneTabSeparatedLinePerFileWithAnEnglishKind) {
  TTempDir dir;
  const std::string bmp = dir.Write("four.bmp", FourColours());
  const std::string palette = dir.Write("palette.bmp", PaletteBmp());
  const std::string bin = dir.Write("data.bin", Bytes(10, 1));
  const std::string other = dir.Write("notes.txt", Bytes(3, 'x'));
  const std::string bad = dir.Write("bad.bmp", Bytes{'B', 'A', 'D'});

  const TRun good = RunLcdpic(dir, {"info", bmp, palette, bin, other});
  EXPECT_EQ(good.Status, 0);
  // Each line has five tab-separated fields: path, kind, file size, pixel size and payload bytes.
  // Files that are not pictures leave the pixel size empty and give 0 payload bytes. Pictures give
  // 2 bytes per pixel: 8 for 2 x 2 and 4 for 2 x 1.
  EXPECT_EQ(Lines(good.Out), (std::vector<std::string>{bmp + "\t24-bit BMP\t70B\t2 X 2\t8",
                                                       palette + "\t8-bit BMP\t66B\t2 X 1\t4",
                                                       bin + "\tBIN file\t10B\t\t0", other + "\tother file\t3B\t\t0"}));

  // --json keeps the class and the window's own kind text.
  const TRun json = RunLcdpic(dir, {"info", "--json", palette, bin});
  const auto lines = Lines(json.Out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["class"], "TBmpFile");
  EXPECT_EQ(nlohmann::json::parse(lines[0])["kind"], "BMP 8位");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["class"], "TBinFile");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["kind"], "BIN文件");

  // A failed file's line still goes to stdout, as the path and then "error:" with the reason, and
  // the status is 1.
  const TRun failed = RunLcdpic(dir, {"info", bad});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Out, bad + "\terror: Bitmap image is not valid: the file is 3 bytes, too short for the headers\n");
  // In JSON the same reason is split into a short error and its detail.
  const auto failure = nlohmann::json::parse(RunLcdpic(dir, {"info", "--json", bad}).Out);
  EXPECT_EQ(failure["error"], "Bitmap image is not valid");
  EXPECT_EQ(failure["detail"], "the file is 3 bytes, too short for the headers");
}

TEST(InfoCommand, WalksTheWholeBmpSuite) {
  const fs::path suite = fs::path(LCDPIC_TESTDATA_DIR) / "bmpsuite";
  ASSERT_TRUE(fs::is_directory(suite)) << "BMP suite missing at " << suite;
  std::vector<std::string> args{"info", "--json"};
  // Only one level of subfolders is walked, and files lying directly in the suite folder are
  // skipped. All the files go into a single run.
  for (const auto& folder : fs::directory_iterator(suite)) {
    if (!folder.is_directory()) continue;
    for (const auto& file : fs::directory_iterator(folder)) args.push_back(file.path().string());
  }
  TTempDir dir;
  const TRun run = RunLcdpic(dir, args);
  EXPECT_EQ(run.Status, 1) << "the suite holds bad files";
  const auto lines = Lines(run.Out);
  // The two leading arguments, info and --json, give no line, so line i belongs to args[i + 2].
  ASSERT_EQ(lines.size(), args.size() - 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto line = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(line["file"], args[i + 2]);
    // != between the two contains() calls is an exclusive or: each line has a class or an error,
    // never both and never neither.
    EXPECT_TRUE(line.contains("class") != line.contains("error")) << lines[i];
  }
}

TEST(ConvertCommand, WritesTheExactPayload) {
  TTempDir dir;
  const std::string bmp = dir.Write("four.bmp", FourColours());
  const fs::path out = dir.Path() / "four.rgb565";
  const TRun run = RunLcdpic(dir, {"convert", bmp, "-o", out.string()});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The length of 8 is given explicitly because the payload holds zero bytes that would end a C
  // string early.
  EXPECT_EQ(Slurp(out), std::string("\xF8\x00\x07\xE0\x00\x1F\xFF\xFF", 8));
}

// Red then green as 16-bit 5-6-5 words, stored low byte first as BMP files
// store them: 00 F8, E0 07.
Bytes Rgb565Bmp() {
  TBmpLayout layout;
  layout.Width = 2;
  layout.BitsPerPixel = 16;
  // Compression 3 is BMP's bit-field kind, and Masks lay out red, green and blue as 5-6-5.
  layout.Compression = 3;
  layout.Masks = {0xF800, 0x07E0, 0x001F};
  // Each word is stored low byte first, so 00 F8 is F800 (red) and E0 07 is 07E0 (green).
  layout.Rows = {{0x00, 0xF8, 0xE0, 0x07}};
  return BuildBmp(layout);
}

// Every kind goes high byte first in its colours, a palette picture too;
// a 16-bit file prepared with the board's byte order is kept as stored
// when asked.
TEST(ConvertCommand, EveryBmpKindIsWrittenInItsColoursHighByteFirst) {
  struct TCase {
    const char* Name;
    Bytes File;
    std::vector<std::string> Options;
    std::string Payload;
  };
  // The last case shows that --bmp16-as-stored changes nothing for a 24-bit file, and the empty
  // stderr check below shows it raises no warning either.
  const std::vector<TCase> cases{
      {"palette", PaletteBmp(), {}, std::string("\xF8\x00\x00\x1F", 4)},
      {"rgb565", Rgb565Bmp(), {}, std::string("\xF8\x00\x07\xE0", 4)},
      {"rgb565 as stored", Rgb565Bmp(), {"--bmp16-as-stored"}, std::string("\x00\xF8\xE0\x07", 4)},
      {"24-bit as stored", FourColours(), {"--bmp16-as-stored"}, std::string("\xF8\x00\x07\xE0\x00\x1F\xFF\xFF", 8)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a fresh folder, so no output from an earlier case can be read by mistake.
    TTempDir dir;
    const std::string bmp = dir.Write("picture.bmp", c.File);
    const fs::path out = dir.Path() / "picture.rgb565";
    std::vector<std::string> args{"convert", bmp, "-o", out.string()};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const TRun run = RunLcdpic(dir, args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "") << "nothing to warn about";
    EXPECT_EQ(Slurp(out), c.Payload);
  }
}

// Outputs and lists are saved only into regular files: a FIFO would block
// the command for ever, and a device or a FIFO would be replaced by a file.
TEST(ConvertCommand, AndListMakeRefuseAnOutputThatIsNoRegularFile) {
  TTempDir dir;
  const std::string bmp = dir.Write("four.bmp", FourColours());
  const fs::path fifo = dir.Path() / "fifo";
  // mkfifo makes a named pipe. Opening it for writing would block until something reads it, and
  // the timeout in RunLcdpic ends such a run instead of letting it hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", bmp, "-o", fifo.string()},
                                              std::vector<std::string>{"list", "--make", fifo.string(), bmp}}) {
    SCOPED_TRACE(args[0]);
    const TRun run = RunLcdpic(dir, args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "lcdpic: Cannot save file \"" + fifo.string() + "\". Not a regular file\n");
    // The path is still a FIFO afterwards: it was neither written through nor replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

// Message may hold {in} and {out}, which are replaced by the input and output paths before
// comparing.
struct TFailCase {
  const char* Name;
  std::string File;  // written into the folder unless empty
  Bytes Content;
  std::string Output;  // inside the folder
  std::string Message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.Name; }

class ConvertFails : public ::testing::TestWithParam<TFailCase> {};

TEST_P(ConvertFails, WithStatusOneAndTheText) {
  const TFailCase& c = GetParam();
  TTempDir dir;
  const std::string input = dir.Write(c.File, c.Content);
  const fs::path output = dir.Path() / c.Output;
  const TRun run = RunLcdpic(dir, {"convert", input, "-o", output.string()});
  EXPECT_EQ(run.Status, 1);
  std::string message = c.Message;
  // Only the first place of each key is replaced, which is enough because each message names each
  // path at most once.
  for (const auto& [key, value] : {std::pair{std::string("{in}"), input}, {std::string("{out}"), output.string()}}) {
    if (const auto at = message.find(key); at != std::string::npos) message.replace(at, key.size(), value);
  }
  // "lcdpic: ", the message and one newline must be the whole of stderr.
  EXPECT_EQ(run.Err, "lcdpic: " + message + "\n");
}

// UnwritableOutput names a folder chain that is never created, so the save fails with the system's
// own reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFails,
    ::testing::Values(
        TFailCase{"NotAPicture", "data.bin", Bytes{1, 2, 3}, "out", "\"{in}\" is not a picture (TBinFile)"},
        TFailCase{"InvalidBitmap", "bad.bmp", Bytes{'B', 'M', 0}, "out",
                  "Bitmap image is not valid: the file is 3 bytes, too short for the headers"},
        TFailCase{"UnwritableOutput", "four.bmp", FourColours(), "no/such/folder/out",
                  "Cannot save file \"{out}\". No such file or directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a folder holds: each entry's kind, permissions and bytes (a link by
// where it leads), so a test sees any file replaced, added or left behind.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Keyed by file name, so the order directory_iterator returns entries in does not affect the
  // comparison.
  std::map<std::string, std::string> entries;
  for (const auto& item : fs::directory_iterator(folder)) {
    const fs::path& path = item.path();
    std::string& entry = entries[path.filename().string()];
    // The link check comes first because is_directory and status follow links. read_symlink keeps
    // the target as it was written.
    if (fs::is_symlink(path)) {
      entry = "link to " + fs::read_symlink(path).string();
    } else if (fs::is_directory(path)) {
      entry = "folder";
    } else {
      // Permissions are kept as a number next to the bytes, so both a permission change and a
      // rewrite show up as a difference.
      entry = std::to_string(static_cast<int>(fs::status(path).permissions())) + " " + Slurp(path);
    }
  }
  return entries;
}

// One case where convert must refuse before touching any file in the folder.
struct TKeepCase {
  const char* Name;
  // Makes its files in dir's folder "files" and gives convert's arguments
  // after the input, files/four.bmp.
  std::function<std::vector<std::string>(const TTempDir& dir)> Prepare;
  std::string Message;  // {in} and {folder} stand for those paths
};

void PrintTo(const TKeepCase& c, std::ostream* os) { *os << c.Name; }

class ConvertKeepsTheUsersFiles : public ::testing::TestWithParam<TKeepCase> {};

TEST_P(ConvertKeepsTheUsersFiles, RefusesAndLeavesEveryFileAsItWas) {
  TTempDir dir;
  const fs::path folder = dir.Path() / "files";
  const std::string input = dir.Write("files/four.bmp", FourColours());
  std::vector<std::string> args{"convert", input};
  for (std::string& arg : GetParam().Prepare(dir)) args.push_back(std::move(arg));
  // The snapshot is taken after Prepare, so the files Prepare made are part of the state that must
  // stay as it was.
  const auto before = Snapshot(folder);

  const TRun run = RunLcdpic(dir, args);
  EXPECT_EQ(run.Status, 1);
  std::string message = GetParam().Message;
  for (const auto& [key, value] : {std::pair{std::string("{in}"), input}, {std::string("{folder}"), folder.string()}}) {
    // Unlike ConvertFails, every occurrence of a key is replaced here, since a message can name
    // the folder twice.
    for (auto at = message.find(key); at != std::string::npos; at = message.find(key)) {
      message.replace(at, key.size(), value);
    }
  }
  EXPECT_EQ(run.Err, "lcdpic: " + message + "\n");
  // Equal snapshots show that nothing was written, replaced, added or left behind, including
  // outputs of the failed run.
  EXPECT_EQ(Snapshot(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertKeepsTheUsersFiles,
    ::testing::Values(
        TKeepCase{"OutputIsTheInputByAnotherPath",
                  [](const TTempDir& dir) {
                    // files/./four.bmp differs as text from the input path but names the same
                    // file.
                    return std::vector<std::string>{"-o", (dir.Path() / "files" / "." / "four.bmp").string()};
                  },
                  "Cannot save file \"{folder}/./four.bmp\". It would replace its own input \"{in}\""},
        TKeepCase{"PreviewOntoTheInputThroughALink",
                  [](const TTempDir& dir) {
                    const fs::path folder = dir.Path() / "files";
                    // The link's target "four.bmp" is relative, so it resolves inside files and
                    // shown.png leads to the input. The message names the link and gives the input
                    // as it was passed.
                    fs::create_symlink("four.bmp", folder / "shown.png");
                    return std::vector<std::string>{"--preview", (folder / "shown.png").string()};
                  },
                  "Cannot save file \"{folder}/shown.png\". It would replace its own input \"{in}\""},
        TKeepCase{"BmpOntoAHardLinkOfTheInput",
                  [](const TTempDir& dir) {
                    const fs::path folder = dir.Path() / "files";
                    // A hard link is the same file under a second name, with no link to follow, so
                    // this refusal shows the check does not rest on names or symbolic links alone.
                    fs::create_hard_link(folder / "four.bmp", folder / "copy.bmp");
                    return std::vector<std::string>{"--bmp", (folder / "copy.bmp").string()};
                  },
                  "Cannot save file \"{folder}/copy.bmp\". It would replace its own input \"{in}\""},
        TKeepCase{"ReadOnlyOutput",
                  [](const TTempDir& dir) {
                    const std::string output = dir.Write("files/x.bin", Bytes{1, 2, 3});
                    // Only read permissions remain, for owner, group and others, so opening x.bin
                    // for writing fails with Permission denied and its three bytes stay.
                    fs::permissions(output, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                    return std::vector<std::string>{"-o", output};
                  },
                  "Cannot save file \"{folder}/x.bin\". Permission denied"},
        TKeepCase{"LaterOutputFails",
                  [](const TTempDir& dir) {
                    const std::string payload = dir.Write("files/x.bin", Bytes{1, 2, 3});
                    const fs::path shots = dir.Path() / "files" / "shots";
                    fs::create_directory(shots);
                    // -o names a writable file and only the preview, which is a folder, fails. The
                    // unchanged snapshot shows x.bin still holds its three bytes, so a later
                    // output's failure leaves the earlier output unchanged too.
                    return std::vector<std::string>{"-o", payload, "--preview", shots.string()};
                  },
                  "Cannot save file \"{folder}/shots\". Is a directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TUsageCase {
  const char* Name;
  std::vector<std::string> Args;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.Name; }

class Usage : public ::testing::TestWithParam<TUsageCase> {};

// Status 2 is the usage error: the reason goes to stderr and stdout stays empty.
TEST_P(Usage, BadArgumentsExitWithTwoAndSayWhy) {
  TTempDir dir;
  const TRun run = RunLcdpic(dir, GetParam().Args);
  EXPECT_EQ(run.Status, 2);
  EXPECT_FALSE(run.Err.empty());
  EXPECT_TRUE(run.Out.empty()) << run.Out;
}

// Picture numbers must lie in 1 to 255, so 0 and 256 are refused. send takes files or a list but
// not both, and --first-number does not go with --list. list shows one file at a time and does not
// print JSON while making a list.
INSTANTIATE_TEST_SUITE_P(Cases, Usage,
                         ::testing::Values(TUsageCase{"NoSubcommand", {}}, TUsageCase{"InfoWithoutFiles", {"info"}},
                                           TUsageCase{"ConvertWithoutOutput", {"convert", "a.bmp"}},
                                           TUsageCase{"UnknownOption", {"info", "--xml", "a.bmp"}},
                                           TUsageCase{"UnknownCommand", {"paint"}},
                                           TUsageCase{"SendWithoutFilesOrList", {"send", "--port", "p", "--size", "320x240"}},
                                           TUsageCase{"SendListAndFiles",
                                                      {"send", "--port", "p", "--size", "320x240", "--list", "l.pls", "a.bmp"}},
                                           TUsageCase{"SendListWithFirstNumber",
                                                      {"send", "--port", "p", "--size", "320x240", "--list", "l.pls",
                                                       "--first-number", "3"}},
                                           TUsageCase{"ListTwoFilesToShow", {"list", "a.pls", "b.pls"}},
                                           TUsageCase{"ListJsonWhileMaking", {"list", "--json", "--make", "o.pls", "a.bmp"}},
                                           TUsageCase{"MakeNumberPast255", {"list", "--make", "o.pls", "a.bmp:256"}},
                                           TUsageCase{"MakeNumberZero", {"list", "--make", "o.pls", "a.bmp:0"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --version alone is enough: no command is needed for it.
TEST(Usage, VersionSaysWhichBuildThisIs) {
  TTempDir dir;
  const TRun run = RunLcdpic(dir, {"--version"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // LCDPIC_VERSION is a string literal, so it is joined to the text around it at compile time.
  EXPECT_EQ(run.Out, "lcdpic " LCDPIC_VERSION "\n");
}

// A bad baud rate gets one short line that says what would do.
TEST(Usage, BadBaudRateSaysWhichRatesWork) {
  TTempDir dir;
  // Zero, a negative rate and a value too large for 32 bits all give the same message with the 50
  // to 4000000 range. Only the first stderr line is checked.
  for (const char* rate : {"0", "-5", "99999999999"}) {
    SCOPED_TRACE(rate);
    const TRun run = RunLcdpic(dir, {"send", "--port", "p", "--size", "320x240", "--baud", rate, "a.bmp"});
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(Lines(run.Err).front(), std::string("--baud: not a baud rate: ") + rate + " (50 to 4000000)");
  }
}

// The record of a list file at `index`, read by hand: length byte, name,
// number at offset 256, little-endian.
std::pair<std::string, int> RecordAt(const std::string& bytes, std::size_t index) {
  // Each record is 258 bytes: a length byte, up to 255 name bytes at offsets 1 to 255, and the
  // number in bytes 256 and 257. For example, 0x2C then 0x01 there gives 0x012C = 300.
  const std::string record = bytes.substr(index * 258, 258);
  const auto length = static_cast<unsigned char>(record[0]);
  const int number = static_cast<unsigned char>(record[256]) | (static_cast<unsigned char>(record[257]) << 8);
  return {record.substr(1, length), number};
}

TEST(ListCommand, MakeNumbersAsTheWindowAddsAndShowWhatIsThere) {
  TTempDir dir;
  const std::string a = dir.Write("a.bmp", FourColours());
  const std::string b = dir.Write("b.bmp", FourColours());
  const std::string gone = dir.Write("gone.jpg", Bytes{1});
  const std::string list = (dir.Path() / "pictures.pls").string();

  // The numbers as traced here: a has none and gets 1; b:9 takes 9; gone follows with 10; a:255
  // takes 255; b then gets 255 again instead of 256, which causes the warning naming both files.
  const TRun made = RunLcdpic(dir, {"list", "--make", list, a, b + ":9", gone, a + ":255", b});
  ASSERT_EQ(made.Status, 0) << made.Err;
  EXPECT_EQ(made.Err, "lcdpic: warning: number 255 is given to 2 files (" + a + ", " + b +
                          "); the board keeps only the one sent last\n");
  // gone is removed only after the list is written, so showing the list reports it missing and
  // gives status 1.
  fs::remove(gone);
  const std::string bytes = Slurp(list);
  ASSERT_EQ(bytes.size(), 5u * 258);
  const std::vector<std::pair<std::string, int>> expected = {{a, 1}, {b, 9}, {gone, 10}, {a, 255}, {b, 255}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RecordAt(bytes, i), expected[i]);
  }

  const TRun shown = RunLcdpic(dir, {"list", list});
  EXPECT_EQ(shown.Status, 1) << "a listed file is missing";
  // Each shown line is the record's index counted from 1, its number, its path and its state.
  EXPECT_EQ(Lines(shown.Out), (std::vector<std::string>{"1\t1\t" + a + "\texists", "2\t9\t" + b + "\texists",
                                                        "3\t10\t" + gone + "\tmissing",
                                                        "4\t255\t" + a + "\texists", "5\t255\t" + b + "\texists"}));
  const TRun json = RunLcdpic(dir, {"list", "--json", list});
  const auto lines = Lines(json.Out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(nlohmann::json::parse(lines[2]),
            (nlohmann::json{{"index", 3}, {"number", 10}, {"file", gone}, {"exists", false}}));
}

// A record the window and `send --list` would not use is shown with its
// reason among the others, as the list is read.
TEST(ListCommand, ShowsBadRecordsWithTheirReasonAmongTheOthers) {
  TTempDir dir;
  const std::string a = dir.Write("a.bmp", FourColours());
  // Builds one record by hand, with the number split low byte then high byte: 300 gives 0x2C then
  // 0x01.
  const auto record = [](const std::string& name, int number) {
    std::string bytes(258, '\0');
    bytes[0] = static_cast<char>(name.size());
    bytes.replace(1, name.size(), name);
    bytes[256] = static_cast<char>(number & 0xFF);
    bytes[257] = static_cast<char>(number >> 8);
    return bytes;
  };
  const std::string loop = (dir.Path() / "loop.bmp").string();
  fs::create_symlink("loop.bmp", loop);
  // Each record tests one rule: 300 is out of range, "" names nothing, /dev/zero is a device, the
  // folder is not a file, loop.bmp is a link to itself, and the last record is cut to 100 bytes.
  const std::string file = record(a, 1) + record(a, 300) + record("", 2) + record("/dev/zero", 3) +
                           record(dir.Path().string(), 4) + record(loop, 6) + record(a, 5).substr(0, 100);
  const std::string list = dir.Write("odd.pls", Bytes(file.begin(), file.end()));
  const TRun run = RunLcdpic(dir, {"list", list});
  EXPECT_EQ(run.Status, 1);
  // Status is 1, and the bad records appear in place among the good ones. The cut record shows
  // number 0 and no name, since its name and number bytes were not all read.
  EXPECT_EQ(Lines(run.Out),
            (std::vector<std::string>{
                "1\t1\t" + a + "\texists",
                "2\t300\t" + a + "\tbad record: picture number 300 is outside the board's 1 to 255",
                "3\t2\t\tbad record: record 3 does not name a file",
                "4\t3\t/dev/zero\tnot a regular file: Not a regular file",
                "5\t4\t" + dir.Path().string() + "\tnot a regular file: Is a directory",
                "6\t6\t" + loop + "\tToo many levels of symbolic links",
                "7\t0\t\tbad record: record 7 is cut short: the file ends after 100 of its 258 bytes"}));
  // A file behind a loop of links is not "missing": its line says why.
  const auto lines = Lines(RunLcdpic(dir, {"list", "--json", list}).Out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(nlohmann::json::parse(lines[5]), (nlohmann::json{{"index", 6},
                                                             {"number", 6},
                                                             {"file", loop},
                                                             {"exists", false},
                                                             {"error", "Too many levels of symbolic links"}}));
}

// A picture given as a list is not shown as records of noise.
TEST(ListCommand, RefusesAFileThatIsNoList) {
  TTempDir dir;
  // 147 bytes starting with FF D8, as JPEG files do. 147 is not a multiple of 258, so it cannot be
  // records.
  Bytes jpeg(147, 0x20);
  jpeg[0] = 0xFF;
  jpeg[1] = 0xD8;
  // Two whole records of FF with a zero at byte 5, inside record 1's 255-byte name. Unlike odd.pls
  // above, whose first record is good, this file is refused whole and nothing goes to stdout.
  Bytes whole(2 * 258, 0xFF);
  whole[5] = 0x00;
  for (const auto& [name, bytes, reason] :
       {std::tuple{"photo.jpg", jpeg, std::string("its 147 bytes are not a whole number of 258-byte records")},
        std::tuple{"records.pls", whole, std::string("record 1 does not name a file")}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(name, bytes);
    const TRun run = RunLcdpic(dir, {"list", path});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "lcdpic: \"" + path + "\" is not a list file: " + reason + "\n");
  }
}

// What --make refuses is said, file by file, and nothing is written.
TEST(ListCommand, MakeRefusesFilesThatCannotBeListed) {
  TTempDir dir;
  const std::string a = dir.Write("a.bmp", FourColours());
  const std::string missing = (dir.Path() / "missing.jpg").string();
  fs::path deep = dir.Path();
  // Three folders of 90 characters each put the path over 255 bytes on their own, which the
  // ASSERT_GT below confirms.
  for (const char c : {'p', 'q', 'r'}) deep /= std::string(90, c);
  fs::create_directories(deep);
  const std::string longPath = (deep / "picture.bmp").string();
  ASSERT_GT(longPath.size(), 255u);
  // "BM" is written only so the file exists; it is refused for its length, not its content.
  std::ofstream(longPath) << "BM";
  const std::string loop = (dir.Path() / "loop.bmp").string();
  fs::create_symlink("loop.bmp", loop);
  const fs::path list = dir.Path() / "made.pls";

  const TRun run = RunLcdpic(
      dir, {"list", "--make", list.string(), a, missing, longPath, "/dev/zero", dir.Path().string(), loop});
  EXPECT_EQ(run.Status, 1);
  // Each refused file gets its own line, in argument order, and the list is not created even
  // though a.bmp could be listed.
  EXPECT_EQ(Lines(run.Err),
            (std::vector<std::string>{"lcdpic: cannot list \"" + missing + "\": No such file or directory",
                                      "lcdpic: cannot list \"" + longPath + "\": the full path is " +
                                          std::to_string(longPath.size()) +
                                          " bytes, longer than the 255 a list record holds",
                                      "lcdpic: cannot list \"/dev/zero\": Not a regular file",
                                      "lcdpic: cannot list \"" + dir.Path().string() + "\": Is a directory",
                                      "lcdpic: cannot list \"" + loop + "\": Too many levels of symbolic links"}));
  EXPECT_FALSE(fs::exists(list));

  // Text after the colon that is no number: a usage error, unless a file of
  // that whole name exists.
  const TRun notANumber = RunLcdpic(dir, {"list", "--make", list.string(), a + ":abc"});
  EXPECT_EQ(notANumber.Status, 2);
  EXPECT_NE(notANumber.Err.find("not a picture number: abc in " + a + ":abc (1 to 255)"), std::string::npos)
      << notANumber.Err;
  EXPECT_FALSE(fs::exists(list));
  // A whole name behind a loop of links: the system's words, not a number.
  fs::create_symlink("ring:abc", dir.Path() / "ring:abc");
  // ring:abc is a link to itself. The name exists as a whole, so it is not split at the colon, and
  // the link loop's error still gives status 2.
  const TRun ring = RunLcdpic(dir, {"list", "--make", list.string(), (dir.Path() / "ring:abc").string()});
  EXPECT_EQ(ring.Status, 2);
  EXPECT_NE(ring.Err.find("ring:abc: Too many levels of symbolic links"), std::string::npos) << ring.Err;
  EXPECT_FALSE(fs::exists(list));
  // "at 10:30.bmp" exists under its whole name, so ":30.bmp" is not read as a number and the
  // record gets 1.
  const std::string colon = dir.Write("at 10:30.bmp", FourColours());
  const TRun whole = RunLcdpic(dir, {"list", "--make", list.string(), colon});
  EXPECT_EQ(whole.Status, 0) << whole.Err;
  EXPECT_EQ(RecordAt(Slurp(list), 0), (std::pair<std::string, int>{colon, 1}));

  // A drive letter's colon belongs to the path, whatever follows it; a path
  // too long for a record is refused for its length, there or not.
  const std::string drive = "Z:\\nowhere\\x.bmp";
  // The drive name "Z:\nowhere\x.bmp" is relative here. Its message shows it joined to the current
  // folder, which the run inherits from the test through std::system.
  const std::string missingLong = (deep / "missing.bmp").string();
  // Both files are refused with status 1, so nothing is written to other.pls.
  const TRun refused = RunLcdpic(dir, {"list", "--make", (dir.Path() / "other.pls").string(), drive, missingLong});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(Lines(refused.Err),
            (std::vector<std::string>{"lcdpic: cannot list \"" + (fs::current_path() / drive).string() +
                                          "\": No such file or directory",
                                      "lcdpic: cannot list \"" + missingLong + "\": the full path is " +
                                          std::to_string(missingLong.size()) +
                                          " bytes, longer than the 255 a list record holds"}));
}

// An output name forgotten makes the first picture the output: it is left
// as it was unless --force says to replace it. A list file is replaced.
TEST(ListCommand, MakeReplacesOnlyAListFileUnlessForced) {
  TTempDir dir;
  // Four bytes beginning FF D8 FF, the way JPEG files start.
  const std::string photo1 = dir.Write("photo1.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  const std::string photo2 = dir.Write("photo2.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE1});
  // photo.pls has a list's suffix, but its bytes start like a JPEG.
  const std::string renamed = dir.Write("photo.pls", Bytes{0xFF, 0xD8, 0xFF, 0xE0});
  for (const auto& [target, reason] : {std::pair{photo1, std::string("its name is a picture's")},
                                       std::pair{renamed, std::string("it starts as a JPEG picture does")}}) {
    SCOPED_TRACE(target);
    const TRun run = RunLcdpic(dir, {"list", "--make", target, photo2});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "lcdpic: will not replace \"" + target + "\": it is not a list file (" + reason +
                           "); --force replaces it\n");
    // A size of 4 shows the target was not replaced by a list.
    EXPECT_EQ(Slurp(target).size(), 4u) << "left as it was";
  }
  // With --force the JPEG-looking file is replaced by a one-record list.
  const TRun forced = RunLcdpic(dir, {"list", "--force", "--make", renamed, photo2});
  EXPECT_EQ(forced.Status, 0) << forced.Err;
  EXPECT_EQ(RecordAt(Slurp(renamed), 0), (std::pair<std::string, int>{photo2, 1}));
  // renamed is now a real list file, so it is replaced without --force, and photo1:7 gives its one
  // record the number 7.
  const TRun again = RunLcdpic(dir, {"list", "--make", renamed, photo1 + ":7"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(RecordAt(Slurp(renamed), 0), (std::pair<std::string, int>{photo1, 7}));
}

TEST(ListCommand, FailuresKeepTheSystemsReasonAndTheOldList) {
  TTempDir dir;
  const std::string missing = (dir.Path() / "none.pls").string();
  // A list that cannot be opened fails with status 1 and the system's reason.
  const TRun unreadable = RunLcdpic(dir, {"list", missing});
  EXPECT_EQ(unreadable.Status, 1);
  EXPECT_EQ(unreadable.Err, "lcdpic: Cannot open file \"" + missing + "\". No such file or directory\n");

  const std::string old = dir.Write("old.pls", Bytes(258, 7));
  const fs::path folder = dir.Path() / "folder.pls";
  fs::create_directory(folder);
  // old.pls is an input here. Saving onto a folder fails, and the old list keeps its 258 bytes.
  const TRun onFolder = RunLcdpic(dir, {"list", "--make", folder.string(), old});
  EXPECT_EQ(onFolder.Status, 1);
  EXPECT_EQ(onFolder.Err, "lcdpic: Cannot save file \"" + folder.string() + "\". Is a directory\n");
  EXPECT_EQ(Slurp(old), std::string(258, 7));
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(dir.Path())) names.insert(item.path().filename().string());
  // stdout and stderr are RunLcdpic's capture files. Any other name would be a temporary file left
  // behind by the failed save.
  EXPECT_EQ(names, (std::set<std::string>{"folder.pls", "old.pls", "stderr", "stdout"})) << "no temporary file left";
}

}  // namespace
}  // namespace lcdpic::testing
