/*
 * Turns board events into JSON log lines: each public method gathers its fields and passes them to
 * Write, which adds the UTC wall time and the event name, merges the fields in and writes one
 * flushed line. Handlers binds most of these methods as board event callbacks that capture this
 * log, so the log must stay alive as long as a board can call them. Start, Picture, FileError,
 * Overrun and End are called directly by whoever drives the board.
 */
#include "board/board_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "protocol/constants.h"
#include "protocol/wire.h"

namespace lcdpic::board {

namespace p = lcdpic::protocol;

namespace {

// Milliseconds since the epoch are read once, so the formatted seconds and the millisecond suffix
// come from the same instant; e.g. 1234 ms gives second 1 and the suffix ".234Z".
std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // The string is built from the length strftime returns; the 19-character date and time fit the
  // 32-byte buffer.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  // ".%03dZ" is six characters plus the terminating NUL, within the 8-byte buffer.
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms % 1000));
  return std::string(text, length) + millis;
}

// The switch covers each enumerator; a value outside them falls through to "?".
const char* ReplyName(TReplyKind kind) {
  switch (kind) {
    case TReplyKind::Echo:
      return "echo";
    case TReplyKind::Ack:
      return "ack";
    case TReplyKind::Garbage:
      return "garbage";
    case TReplyKind::Chatter:
      return "chatter";
  }
  return "?";
}

}  // namespace

// Each byte takes a 3-byte buffer: two hex digits and the NUL. For example, {0xaa, 0x01} with
// maxBytes 1 gives "aa ...".
std::string HexBytes(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
  std::string text;
  const std::size_t shown = std::min(bytes.size(), maxBytes);
  for (std::size_t i = 0; i < shown; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    if (i > 0) text += ' ';
    text += hex;
  }
  if (shown < bytes.size()) text += " ...";
  return text;
}

// Time and event go in first and update then copies every field over them, so a field named "time"
// or "event" would replace them. The flush after each line makes the entry readable at once.
void TBoardLog::Write(std::string_view event, nlohmann::json fields) {
  nlohmann::json line = {{"time", UtcNow()}, {"event", event}};
  line.update(fields);
  FOut << line.dump() << '\n' << std::flush;
}

// Records the options the board runs with; the panel's size code is added only when LcdSizeCode
// finds one for that size.
void TBoardLog::Start(const TBoardOptions& options, std::string_view port) {
  nlohmann::json panel = {{"width", options.Panel.Width}, {"height", options.Panel.Height}};
  if (const auto code = p::LcdSizeCode(options.Panel)) panel["code"] = *code;
  Write("start", {{"port", port},
                  {"panel", panel},
                  {"silent", options.Silent},
                  {"wrong_echo", options.WrongEcho},
                  {"ack_byte", options.AckByte},
                  {"ack_delay_ms", options.AckDelayMs},
                  {"drop_ack", options.DropAck},
                  {"hangup_after", options.HangupAfter},
                  {"garbage", options.Garbage},
                  {"chatter", HexBytes(options.Chatter)},
                  {"chatter_delay_ms", options.ChatterDelayMs}});
}

void TBoardLog::Frame(const std::vector<std::uint8_t>& frame) {
  nlohmann::json fields = {{"bytes", HexBytes(frame)}};
  // Any frame whose code byte is not the link test is read as a picture header, so the frame must
  // be long enough for every index read here.
  if (frame[p::kFrameCodeIndex] == p::kCmdLinkTest) {
    fields["frame"] = "link_test";
    fields["code"] = frame[p::kFrameParamIndex];
  } else {
    fields["frame"] = "picture_header";
    fields["number"] = frame[p::kHeaderNumberIndex];
    fields["width"] = p::ReadLe16(frame, p::kHeaderWidthIndex);
    fields["height"] = p::ReadLe16(frame, p::kHeaderHeightIndex);
  }
  Write("frame", fields);
}

void TBoardLog::Ignored(const std::vector<std::uint8_t>& bytes) {
  Write("ignored", {{"count", bytes.size()}, {"bytes", HexBytes(bytes)}});
}

void TBoardLog::Reply(TReplyKind kind, const std::vector<std::uint8_t>& bytes, bool dropped) {
  Write("reply", {{"kind", ReplyName(kind)}, {"bytes", HexBytes(bytes)}, {"dropped", dropped}});
}

void TBoardLog::Picture(const TBoardPicture& picture, const std::vector<std::string>& files) {
  Write("picture", {{"number", picture.Number},
                    {"width", picture.Width},
                    {"height", picture.Height},
                    {"bytes", picture.Payload.size()},
                    {"files", files}});
}

void TBoardLog::FileError(const std::string& path, const std::string& text) {
  Write("file_error", {{"path", path}, {"error", text}});
}

void TBoardLog::Abandoned(int number, std::size_t received, std::size_t expected) {
  Write("picture_abandoned", {{"number", number}, {"received", received}, {"expected", expected}});
}

void TBoardLog::HangUp(std::int64_t payloadBytes) {
  Write("hangup", {{"payload_bytes", payloadBytes}});
}

void TBoardLog::Refused(const std::vector<std::uint8_t>& frame, const std::string& reason) {
  Write("header_refused", {{"bytes", HexBytes(frame)}, {"reason", reason}});
}

void TBoardLog::Overrun(const std::vector<std::uint8_t>& dropped) {
  Write("overrun", {{"count", dropped.size()}, {"bytes", HexBytes(dropped)}});
}

// An empty detail is left out of the line.
void TBoardLog::End(std::string_view reason, std::string_view detail) {
  nlohmann::json fields = {{"reason", reason}};
  if (!detail.empty()) fields["detail"] = detail;
  Write("end", fields);
}

// Every lambda captures this. OnPicture and overruns are not bound here; Picture and Overrun are
// called directly instead.
TBoardEvents TBoardLog::Handlers() {
  TBoardEvents events;
  events.OnFrame = [this](const auto& frame) { Frame(frame); };
  events.OnIgnored = [this](const auto& bytes) { Ignored(bytes); };
  events.OnReply = [this](TReplyKind kind, const auto& bytes, bool dropped) {
    Reply(kind, bytes, dropped);
  };
  events.OnAbandoned = [this](int number, std::size_t received, std::size_t expected) {
    Abandoned(number, received, expected);
  };
  events.OnHangUp = [this](std::int64_t payloadBytes) { HangUp(payloadBytes); };
  events.OnRefused = [this](const auto& frame, const std::string& reason) { Refused(frame, reason); };
  return events;
}

}  // namespace lcdpic::board
