// The log is for scripts as much as for people: every line must parse as
// JSON and carry the time, the event and the fields a reader looks for.
#include "board/board_log.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

namespace lcdpic::board {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// 2024-05-01T12:34:56.789Z
bool IsUtcMillis(const std::string& time) {
  // Each 'd' in the shape stands for one digit and every other character must match exactly, so a
  // stamp with a missing zero or a space in place of the 'T' fails on length or on that position.
  const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (time.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    // isdigit takes the char as unsigned char, since a negative value other than EOF is undefined
    // for it.
    const bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(time[i])) != 0 : time[i] == shape[i];
    if (!ok) return false;
  }
  return true;
}

std::vector<json> Lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  // json::parse throws on a line that is not JSON, which fails the test rather than skipping the
  // line.
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

TEST(BoardLog, ASessionReadsBackFrameByFrame) {
  std::ostringstream out;
  TBoardLog log(out);
  TBoardOptions options;
  options.Panel = {320, 240};
  options.DropAck = 1;
  TBoard board(options);
  log.Start(options, "/dev/pts/9");
  log.Attach(board);

  // The header asks for picture 5 with width 0x0140 = 320 and height 0x00F0 = 240, each sent low
  // byte first, and no payload follows it.
  const Bytes input = {0x01, 0x02,                                      // stray
                       0xAA, 0x01, 0x01, 0xCC, 0x33, 0xC3, 0x3C,        // link test
                       0xAA, 0x06, 0x05, 0x40, 0x01, 0xF0, 0x00, 0xCC, 0x33, 0xC3, 0x3C};
  board.Feed(input.data(), input.size(), 0);
  log.End("stopped");

  const auto lines = Lines(out.str());
  std::vector<std::string> events;
  for (const auto& line : lines) {
    EXPECT_TRUE(IsUtcMillis(line.at("time"))) << line;
    events.push_back(line.at("event"));
  }
  // The header's acknowledgement is logged as soon as the header is taken, although no payload has
  // arrived.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "ignored", "frame", "reply", "frame", "reply",
                                              "end"}));

  EXPECT_EQ(lines[0]["panel"], (json{{"width", 320}, {"height", 240}, {"code", 1}}));
  EXPECT_EQ(lines[0]["port"], "/dev/pts/9");
  EXPECT_EQ(lines[1]["count"], 2);
  EXPECT_EQ(lines[1]["bytes"], "01 02");
  EXPECT_EQ(lines[2]["frame"], "link_test");
  EXPECT_EQ(lines[2]["code"], 1);
  EXPECT_EQ(lines[3]["kind"], "echo");
  EXPECT_EQ(lines[3]["dropped"], false);
  EXPECT_EQ(lines[4]["frame"], "picture_header");
  EXPECT_EQ(lines[4]["number"], 5);
  EXPECT_EQ(lines[4]["width"], 320);
  EXPECT_EQ(lines[4]["height"], 240);
  EXPECT_EQ(lines[5]["kind"], "ack");
  // DropAck counts acknowledgements only, so DropAck = 1 drops the header's ack while the echo
  // before it goes out.
  EXPECT_EQ(lines[5]["dropped"], true) << "an echo is no acknowledgement: the header's is the first";
}

TEST(BoardLog, HexBytesShortensLongRuns) {
  EXPECT_EQ(HexBytes({}), "");
  EXPECT_EQ(HexBytes({0xAA, 0x01, 0x0F}), "aa 01 0f");
  // The second argument caps how many bytes are shown: five bytes capped at three print three and
  // then "...".
  EXPECT_EQ(HexBytes(Bytes(5, 0x77), 3), "77 77 77 ...");
}

}  // namespace
}  // namespace lcdpic::board
