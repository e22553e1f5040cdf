// lcdpic-board and lcdpic send/test run as programs, the way the run script
// and a person use them: pictures go over a pseudo-terminal into the
// emulated board and come out as files to compare with what went in.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "bmp_builder.h"
#include "cli_board_fixture.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

struct TColour {
  std::uint8_t R, G, B;
};

// A colour per pixel that differs from its neighbours in every channel.
TColour ColourAt(int x, int y) {
  return {static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(y * 3 + x * 7),
          static_cast<std::uint8_t>(x ^ y)};
}

Bytes PictureBmp(int width, int height) {
  TBmpLayout layout;
  layout.Width = width;
  layout.Height = height;
  for (int y = 0; y < height; ++y) {
    auto& row = layout.Rows.emplace_back();
    for (int x = 0; x < width; ++x) {
      const TColour c = ColourAt(x, y);
      row.insert(row.end(), {c.B, c.G, c.R});
    }
  }
  return BuildBmp(layout);
}

// What the panel receives for ColourAt: RGB565, high byte first.
Bytes ExpectedPayload(int width, int height) {
  Bytes payload;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TColour c = ColourAt(x, y);
      const unsigned word = ((c.R >> 3) << 11) | ((c.G >> 2) << 5) | (c.B >> 3);
      payload.push_back(static_cast<std::uint8_t>(word >> 8));
      payload.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
  }
  return payload;
}

// 258-byte records: length byte, name, zeros, number (16 bits, little-endian).
Bytes ListFileBytes(const std::vector<std::pair<std::string, int>>& rows) {
  Bytes bytes;
  for (const auto& [name, number] : rows) {
    Bytes record(258, 0);
    record[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record[256] = static_cast<std::uint8_t>(number & 0xFF);
    record[257] = static_cast<std::uint8_t>(number >> 8);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(json::parse(line));
  }
  return lines;
}

std::vector<std::string> Events(const std::vector<json>& lines, bool withProgress = false) {
  std::vector<std::string> events;
  for (const auto& line : lines) {
    const std::string event = line.at("event");
    if (withProgress || event != "progress") events.push_back(event);
  }
  return events;
}

class BoardAndSend : public TCliBoardTest {
 public:
  void SetUp() override {
    TCliBoardTest::SetUp();
    FPicture = FDir.Write("picture.bmp", PictureBmp(320, 240));
  }

  std::string FPicture;
};

// lcdpic ports offers a running board's port as a virtual one, and only
// while the board lives.
TEST_F(BoardAndSend, PortsListsTheBoardWhileItRuns) {
  const std::string port = StartBoard();
  const auto listed = [&] {
    const TProcessRun run = Lcdpic({"ports", "--json"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    for (const json& line : JsonLines(run.Out)) {
      if (line.at("port") == port) return line.at("virtual").get<bool>();
    }
    return false;
  };
  EXPECT_TRUE(listed()) << "the board's port is listed as virtual";
  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);
  EXPECT_FALSE(listed()) << "a board that ended is no longer listed";
}

termios PortSettings(const std::string& port) {
  termios tio{};
  const int fd = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    close(fd);
  }
  return tio;
}

class StopSignals : public BoardAndSend, public ::testing::WithParamInterface<int> {};

// Ctrl-C or SIGTERM in the middle of a picture stops the download and says
// so; the port gets back the settings it had, and the next link test gets
// through although the board still waits for the rest of the picture.
TEST_P(StopSignals, StopTheDownloadWithTheSummary) {
  const int signal = GetParam();
  // A board paced like a real 115200 baud line: the picture takes seconds.
  const std::string port = StartBoard({"--panel", "320x240", "--pace-baud", "115200"});
  const termios before = PortSettings(port);
  TBoardProcess send;  // any program whose first output line is wanted
  const std::string first = send.Start({LCDPIC_CLI, "send", "--port", port, "--size", "320x240", "--no-test",
                                        "--pause-ms", "0", "--json", FPicture});
  ASSERT_FALSE(first.empty()) << "lcdpic send printed nothing";
  EXPECT_EQ(json::parse(first).at("event"), "start");
  ASSERT_TRUE(send.WaitForOutput("\"progress\"")) << "mid-picture";
  EXPECT_EQ(send.Stop(signal), 128 + signal);
  const auto lines = JsonLines(send.Output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().at("event"), "done");
  EXPECT_EQ(lines.back().at("interrupted"), true);
  EXPECT_EQ(lines.back().at("sent"), 0);

  const termios after = PortSettings(port);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));

  const TProcessRun test = Lcdpic({"test", "--port", port, "--size", "320x240"});
  EXPECT_EQ(test.Status, 0) << test.Err;
}

// SIGHUP is the terminal closing under the send, SIGQUIT Ctrl-\.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The board reads the link test frame and never answers: a stop meanwhile
// says what it stopped, and the summary counts the picture as not tried.
TEST_F(BoardAndSend, AStopDuringTheLinkTestSaysSo) {
  const fs::path log = FDir.Path() / "board.log";
  const std::string port = StartBoard({"--panel", "320x240", "--silent", "--log", log.string()});
  TBoardProcess send;
  (void)send.Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", LCDPIC_CLI, "send", "--port", port, "--size",
                    "320x240", "--json", FPicture},
                   std::chrono::seconds(0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SlurpFile(log).find("\"link_test\"") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the board never saw the link test";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(send.Stop(SIGINT), 128 + SIGINT);
  EXPECT_NE(send.Output().find("lcdpic: stopped during the link test; nothing was sent"), std::string::npos)
      << send.Output();
  const std::string done = send.Output().substr(send.Output().rfind("{\"event\":\"done\""));
  EXPECT_EQ(json::parse(done), (json{{"event", "done"}, {"sent", 0}, {"failed", 0}, {"not_tried", 1},
                                     {"interrupted", true}}));
}

// A long list is sent one picture at a time: the run holds the picture
// being sent, not the whole list's, so its memory does not grow with the
// list. Loaded all at once, 2000 pictures of 320 x 240 would take some
// 750 MB.
TEST_F(BoardAndSend, ALongListIsSentWithinAFixedMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own memory would exceed the limit";
#endif
  const std::string port = StartBoard({"--panel", "320x240"});
  std::vector<std::pair<std::string, int>> records;
  for (int i = 0; i < 2000; ++i) records.emplace_back(FPicture, i % 255 + 1);
  const std::string list = FDir.Write("long.pls", ListFileBytes(records));
  TBoardProcess send;
  // At most 120 MB of data: a few pictures' worth beside the program's own.
  const std::string first = send.Start({"/bin/sh", "-c", "ulimit -d 122880 && exec \"$0\" \"$@\"", LCDPIC_CLI,
                                        "send", "--port", port, "--size", "320x240", "--no-test", "--pause-ms", "0",
                                        "--json", "--list", list});
  ASSERT_FALSE(first.empty()) << "lcdpic send printed nothing";
  EXPECT_EQ(json::parse(first).at("event"), "start");
  ASSERT_TRUE(send.WaitForOutput("\"picture_done\"")) << send.Output();
  ASSERT_TRUE(send.WaitForOutput("\"number\":3,")) << "a third picture loaded";
  EXPECT_EQ(send.Stop(SIGTERM), 128 + SIGTERM);
  const auto lines = JsonLines(send.Output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().at("event"), "done");
  EXPECT_GE(lines.back().at("sent").get<int>(), 2);
}

TEST_F(BoardAndSend, PicturesArriveAsFilesThatMatchTheInput) {
  const fs::path out = FDir.Path() / "received";
  const fs::path log = FDir.Path() / "board.log";
  const std::string port = StartBoard({"--out", out.string(), "--log", log.string(), "--panel", "320x240"});
  ASSERT_TRUE(fs::exists(port)) << "the port is registered under its name: " << port;

  const std::string second = FDir.Write("second.bmp", PictureBmp(320, 240));
  const std::string other = FDir.Write("small.bmp", PictureBmp(64, 48));
  const TProcessRun run = Lcdpic({"send", "--port", port, "--size", "320x240", "--first-number", "5",
                                  "--pause-ms", "0", "--json", FPicture, other, second});
  EXPECT_EQ(run.Status, 1) << "one picture had another size\n" << run.Err;
  const auto lines = JsonLines(run.Out);
  EXPECT_EQ(Events(lines), (std::vector<std::string>{"picture_failed", "start", "picture_done", "start",
                                                     "picture_done", "done"}));
  EXPECT_EQ(lines.front().at("error"), "the picture is 64 X 48, the panel 320 X 240");
  EXPECT_EQ(lines.back(), (json{{"event", "done"}, {"sent", 2}, {"failed", 1}, {"interrupted", false}}));
  const auto all = Events(lines, true);
  EXPECT_EQ(std::count(all.begin(), all.end(), "progress"), 2 * 151) << "150 packets and the final report per picture";

  EXPECT_EQ(FBoard.Stop(SIGTERM), 0) << "a clean end on SIGTERM";
  EXPECT_FALSE(fs::exists(port)) << "the port is unregistered";

  const Bytes payload = ExpectedPayload(320, 240);
  for (const char* stem : {"005", "006"}) {
    SCOPED_TRACE(stem);
    const std::string raw = SlurpFile(out / (std::string(stem) + ".rgb565"));
    EXPECT_TRUE(Bytes(raw.begin(), raw.end()) == payload) << "raw payload differs";

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, (out / (std::string(stem) + ".png")).c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 240u);
    int worst = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const TColour c = ColourAt(x, y);
        const std::uint8_t* p = &rgb[3 * (y * 320 + x)];
        worst = std::max({worst, std::abs(p[0] - c.R), std::abs(p[1] - c.G), std::abs(p[2] - c.B)});
      }
    }
    EXPECT_LE(worst, 7) << "only the RGB565 cut may change a colour";
  }

  std::vector<int> logged;
  for (const auto& line : JsonLines(SlurpFile(log))) {
    if (line.at("event") == "picture") logged.push_back(line.at("number"));
  }
  EXPECT_EQ(logged, (std::vector<int>{5, 6}));
}

// A list file sent with its stored numbers, each record checked when its
// turn comes: a bad record or a missing file is reported there and the
// pictures before and after it still go; a picture that fails does not
// stop the rest, and the status says something went wrong.
TEST_F(BoardAndSend, ListIsSentInOrderWithItsNumbersPastBadRecords) {
  const fs::path log = FDir.Path() / "board.log";
  // The board drops the acknowledgement after the first 1024 bytes of the
  // first picture (its second), so that picture fails.
  const std::string port = StartBoard({"--log", log.string(), "--panel", "320x240", "--drop-ack", "2"});
  const std::string second = FDir.Write("second.bmp", PictureBmp(320, 240));
  const std::string gone = (FDir.Path() / "gone.bmp").string();
  const std::string loop = (FDir.Path() / "loop.bmp").string();
  fs::create_symlink("loop.bmp", loop);
  // 300 and 0 are numbers the board refuses; the fifth record names no file.
  const std::string list = FDir.Write("list.pls", ListFileBytes({{FPicture, 300}, {gone, 7}, {loop, 8}, {FPicture, 3},
                                                                 {"", 9}, {second, 12}, {second, 0}}));

  const TProcessRun run =
      Lcdpic({"send", "--port", port, "--size", "320x240", "--pause-ms", "0", "--json", "--list", list});
  EXPECT_EQ(run.Status, 1) << run.Err;
  std::vector<json> shown;
  for (const auto& line : JsonLines(run.Out)) {
    if (line.at("event") != "progress") shown.push_back(line);
  }
  ASSERT_EQ(Events(shown), (std::vector<std::string>{"picture_failed", "picture_failed", "picture_failed", "start",
                                                     "picture_failed", "picture_failed", "start", "picture_done",
                                                     "picture_failed", "done"}));
  // Each record reported at its turn, with its reason; a file behind a loop
  // of links is not called gone.
  EXPECT_EQ(shown[0].at("file"), FPicture);
  EXPECT_EQ(shown[0].at("error"), "picture number 300 is outside the board's 1 to 255");
  EXPECT_EQ(shown[1].at("file"), gone);
  EXPECT_EQ(shown[1].at("error"), "listed in " + list + " but no longer there (No such file or directory)");
  EXPECT_EQ(shown[2].at("file"), loop);
  EXPECT_EQ(shown[2].at("error"), "listed in " + list + " but cannot be reached (Too many levels of symbolic links)");
  EXPECT_EQ(shown[3].at("number"), 3);
  EXPECT_EQ(shown[4].at("retrying"), false);
  EXPECT_FALSE(shown[4].at("error").get<std::string>().empty()) << "a failure says why";
  EXPECT_EQ(shown[5].at("file"), list + " record 5");
  EXPECT_EQ(shown[5].at("error"), "record 5 does not name a file");
  EXPECT_EQ(shown[6].at("number"), 12);
  EXPECT_GT(shown[7].at("bytes_per_second").get<int>(), 0);
  EXPECT_EQ(shown[8].at("file"), second);
  EXPECT_EQ(shown[8].at("error"), "picture number 0 is outside the board's 1 to 255");
  EXPECT_EQ(shown[9], (json{{"event", "done"}, {"sent", 1}, {"failed", 6}, {"interrupted", false}}));

  EXPECT_EQ(FBoard.Stop(SIGTERM), 0);
  std::vector<int> logged;
  for (const auto& line : JsonLines(SlurpFile(log))) {
    if (line.at("event") == "picture") logged.push_back(line.at("number"));
  }
  EXPECT_EQ(logged, (std::vector<int>{12}));
}

// Plain output: the plan with the line time at the baud rate, then one
// line per picture with its rate; what was refused goes to standard error.
TEST_F(BoardAndSend, TextSaysHowLongTheLineNeeds) {
  const std::string port = StartBoard({"--panel", "320x240"});
  const std::string other = FDir.Write("small.bmp", PictureBmp(64, 48));
  const TProcessRun run =
      Lcdpic({"send", "--port", port, "--size", "320x240", "--pause-ms", "0", "--no-test", other, FPicture});
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(run.Err, "refused " + other + ": the picture is 64 X 48, the panel 320 X 240\n");
  std::istringstream out(run.Out);
  std::string plan, sent, summary;
  std::getline(out, plan);
  std::getline(out, sent);
  std::getline(out, summary);
  EXPECT_EQ(plan, "1 picture, 153600 bytes: about 12.0 s on the line at 128000 baud");
  EXPECT_EQ(sent.rfind("sent 001 " + FPicture + ": 153600 bytes in ", 0), 0u) << sent;
  EXPECT_NE(sent.find(" kB/s)"), std::string::npos) << sent;
  EXPECT_EQ(summary, "1 sent, 1 failed");
}

// Without checking, the board's own record is the only proof: the send
// ends with status 0 only once every byte has left the port, and the
// board, paced like a real line and reading long after the tool has
// closed its port, gets the whole picture. Both say it was not confirmed.
class NoCheckSend : public BoardAndSend, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoCheckSend, SaysSentOnlyForWhatTheBoardGets) {
  const fs::path out = FDir.Path() / "received";
  const fs::path log = FDir.Path() / "board.log";
  const std::string port =
      StartBoard({"--panel", "320x240", "--pace-baud", GetParam(), "--out", out.string(), "--log", log.string()});
  const TProcessRun run = Lcdpic({"send", "--port", port, "--size", "320x240", "--no-check", "--no-test",
                                  "--pause-ms", "0", "--json", FPicture});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const auto lines = JsonLines(run.Out);
  ASSERT_EQ(Events(lines), (std::vector<std::string>{"start", "picture_done", "done"}));
  for (const json& line : lines) {
    if (line.at("event") == "picture_done") EXPECT_EQ(line.at("confirmed"), false);
  }
  EXPECT_EQ(lines.back(), (json{{"event", "done"}, {"sent", 1}, {"failed", 0}, {"unconfirmed", 1},
                                {"interrupted", false}}));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SlurpFile(log).find("\"event\":\"picture") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the board never finished the picture";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(SlurpFile(log).find("picture_abandoned"), std::string::npos) << SlurpFile(log);
  const std::string raw = SlurpFile(out / "001.rgb565");
  EXPECT_TRUE(Bytes(raw.begin(), raw.end()) == ExpectedPayload(320, 240)) << raw.size() << " bytes arrived";
}

INSTANTIATE_TEST_SUITE_P(PacedLines, NoCheckSend, ::testing::Values("921600", "115200"),
                         [](const auto& info) { return std::string("Baud") + info.param; });

// The board hangs up during the second of three pictures: the summary
// counts the one never tried beside the one sent and the one failed.
TEST_F(BoardAndSend, ALostPortCountsThePicturesNeverTried) {
  const std::string port = StartBoard({"--panel", "320x240", "--hangup-after", "200000"});
  const TProcessRun run =
      Lcdpic({"send", "--port", port, "--size", "320x240", "--pause-ms", "0", FPicture, FPicture, FPicture});
  EXPECT_EQ(run.Status, 3) << run.Err;
  EXPECT_NE(run.Out.find("\n1 sent, 1 failed, 1 not tried\n"), std::string::npos) << run.Out;
}

struct TFaultCase {
  const char* Name;
  std::vector<std::string> BoardArgs;
  std::vector<std::string> Command;  // after "lcdpic"; the port and picture are added
  int Status;
  std::vector<std::string> Events;  // of --json runs, progress left out
};

void PrintTo(const TFaultCase& c, std::ostream* out) { *out << c.Name; }

class BoardFaults : public BoardAndSend, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(BoardFaults, ExitStatusAndEvents) {
  const TFaultCase& c = GetParam();
  const std::string port = StartBoard(c.BoardArgs);
  std::vector<std::string> args = c.Command;
  args.insert(args.begin() + 1, {"--port", port, "--size", "320x240"});
  if (args[0] == "send") args.insert(args.end(), {"--pause-ms", "0", "--json", FPicture});
  const TProcessRun run = Lcdpic(args);
  EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
  if (!c.Events.empty()) {
    EXPECT_EQ(Events(JsonLines(run.Out)), c.Events);
  }
}

const TFaultCase kFaultCases[] = {
    {"LinkTestPasses", {}, {"test"}, 0, {}},
    {"WrongEchoFailsTheLinkTest", {"--wrong-echo"}, {"test"}, 3, {}},
    {"SilentBoardStopsTheSendAtTheLinkTest", {"--silent"}, {"send"}, 3, {}},
    {"DroppedAckIsRetriedFromTheHeader",
     {"--drop-ack", "3"},
     {"send", "--retries", "1"},
     0,
     {"start", "picture_failed", "start", "picture_done", "done"}},
    {"DroppedAckWithoutRetriesFails", {"--drop-ack", "3"}, {"send"}, 1, {"start", "picture_failed", "done"}},
    {"GarbageIsIgnored", {"--garbage"}, {"send"}, 0, {"start", "picture_done", "done"}},
    {"ChatterAfterTheLastAck", {"--chatter", "00,55,aa,10,fe"}, {"send"}, 0, {"start", "picture_done", "done"}},
    {"ChatterAMomentLater",
     {"--chatter", "00,55,aa,10,fe", "--chatter-delay-ms", "2"},
     {"send"},
     0,
     {"start", "picture_done", "done"}},
    {"ASecondAckInTheChatterFails", {"--chatter", "77"}, {"send"}, 1, {"start", "picture_failed", "done"}},
    {"OtherAckBytes", {"--ack-byte", "0x99"}, {"send"}, 0, {"start", "picture_done", "done"}},
    {"HangUpMidPicture",
     {"--hangup-after", "5000"},
     {"send", "--no-test"},
     3,
     {"start", "picture_failed", "done"}},
};

INSTANTIATE_TEST_SUITE_P(Programs, BoardFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each way a link test or a picture fails, as a person reads it on standard
// error and as a script reads it in the --json event, with the exit status.
struct TReasonCase {
  const char* Name;
  std::vector<std::string> BoardArgs;
  int BoardSignal;                   // sent to the board before lcdpic runs (0: none)
  std::vector<std::string> Command;  // after "lcdpic"; port, size, and for send --json and the picture, added
  std::string Size;
  int Status;
  std::string Err;  // the start of standard error, "{port}" replaced
  json Fields;      // the failure event's fields (send only), each compared exactly
  bool Cause = false;  // the system's reason follows Err and is in the event
};

void PrintTo(const TReasonCase& c, std::ostream* out) { *out << c.Name; }

class FailureReasons : public BoardAndSend, public ::testing::WithParamInterface<TReasonCase> {};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST_P(FailureReasons, SaysWhyWithItsStatus) {
  const TReasonCase& c = GetParam();
  const std::string port = StartBoard(c.BoardArgs);
  if (c.BoardSignal != 0) {
    ASSERT_EQ(kill(FBoard.Pid(), c.BoardSignal), 0);
  }
  std::vector<std::string> args = c.Command;
  args.insert(args.begin() + 1, {"--port", port, "--size", c.Size});
  const bool send = args[0] == "send";
  if (send) args.insert(args.end(), {"--pause-ms", "0", "--json", FPicture});
  const TProcessRun run = Lcdpic(args);

  EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
  const std::string err = Replaced(c.Err, "{port}", port);
  EXPECT_EQ(run.Err.substr(0, err.size()), err) << run.Err;
  if (!send) return;
  json failure;
  for (const json& line : JsonLines(run.Out)) {
    if (line.at("event") == "picture_failed" || line.at("event") == "link_test_failed") failure = line;
  }
  ASSERT_FALSE(failure.is_null()) << run.Out;
  for (const auto& [field, value] : c.Fields.items()) {
    EXPECT_EQ(failure.value(field, json()), value) << field << " in " << failure.dump();
  }
  EXPECT_FALSE(failure.at("error").get<std::string>().empty()) << failure.dump();
  EXPECT_EQ(failure.contains("cause"), c.Cause) << failure.dump();
  if (c.Cause && failure.contains("cause")) {
    // The call that failed as the line went away, and the system's words.
    const std::string call = failure["cause"].value("call", "");
    EXPECT_TRUE(call == "read" || call == "write") << failure.dump();
    const std::string reason = " (" + call + ": " + failure["cause"].value("text", "") + ")";
    EXPECT_EQ(run.Err, err + reason + "\n");
    EXPECT_EQ(failure.at("error"), "the port was lost" + reason);
  }
}

const TReasonCase kReasonCases[] = {
    {"SilentBoardIsNoEcho",
     {"--silent"},
     0,
     {"test"},
     "320x240",
     3,
     "lcdpic: link test for 320x240 failed: no reply to the link test within 1000 ms\n",
     {}},
    // 800x480 is code 4; the board sends 5 back.
    {"WrongEchoNamesBothCodes",
     {"--wrong-echo"},
     0,
     {"test"},
     "800x480",
     3,
     "lcdpic: link test for 800x480 failed: the board echoed code 5 instead of 4\n",
     {}},
    {"WrongEchoBeforeASend",
     {"--wrong-echo"},
     0,
     {"send"},
     "320x240",
     3,
     "lcdpic: link test for 320x240 failed: the board echoed code 2 instead of 1\n",
     {{"event", "link_test_failed"}, {"kind", "wrong_echo"}, {"echoed", 2}, {"expected", 1},
      {"error", "the board echoed code 2 instead of 1"}}},
    // The third acknowledgement is the one after 2048 payload bytes.
    {"DroppedAckSaysWhereItStopped",
     {"--drop-ack", "3"},
     0,
     {"send", "--no-test"},
     "320x240",
     1,
     "",
     {{"kind", "no_ack"}, {"sent", 2048}, {"total", 153600}, {"limit_ms", 2000}, {"retrying", false},
      {"error", "no acknowledgement within 2000 ms after byte 2048 of 153600"}}},
    // A board that stopped reading: the line takes nothing more once its
    // buffers are full, and without acknowledgements to wait for the
    // writer is what notices.
    {"StalledLine",
     {},
     SIGSTOP,
     {"send", "--no-test", "--no-check"},
     "320x240",
     1,
     "",
     {{"kind", "line_stalled"}, {"limit_ms", 2000}, {"error", "the line accepted nothing for 2000 ms"}}},
    // The board closes its end mid-picture, as a killed one does: the
    // system's reason follows the text, and the event has it as "cause".
    {"LostPortMidPicture",
     {"--hangup-after", "5000"},
     0,
     {"send", "--no-test"},
     "320x240",
     3,
     "lcdpic: {port}: the port was lost",
     {{"kind", "port_lost"}, {"retrying", false}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Programs, FailureReasons, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BoardAndSend, UsageAndPortErrors) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
  };
  const std::string missing = (FDir.Path() / "no-such-port").string();
  const std::vector<TCase> cases = {
      {"size the board does not know", {"test", "--port", missing, "--size", "100x100"}, 2},
      {"port that cannot be opened", {"test", "--port", missing, "--size", "800x480"}, 3},
      {"send to a port that cannot be opened", {"send", "--port", missing, "--size", "320x240", FPicture}, 3},
      {"numbers past 255", {"send", "--port", missing, "--size", "320x240", "--first-number", "255", FPicture, FPicture}, 2},
      {"no picture at all", {"send", "--port", missing, "--size", "320x240", FDir.Write("x.bin", {1})}, 2},
      {"the only file cannot be loaded",
       {"send", "--port", missing, "--size", "320x240", FDir.Write("broken.bmp", {'B', 'M', 1})},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Lcdpic(c.Args).Status, c.Status);
  }
}

}  // namespace
}  // namespace lcdpic::testing
