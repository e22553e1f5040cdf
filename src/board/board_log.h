// The emulated board's log: one JSON object per line, each with the wall
// time ("time", UTC, milliseconds) and the kind of entry ("event"), flushed
// as it is written so a test or a person can follow it live.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/board.h"

namespace lcdpic::board {

// "aa 01 03 cc" for a byte run; runs longer than maxBytes end in "...".
std::string HexBytes(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes = 64);

class TBoardLog {
 public:
  explicit TBoardLog(std::ostream& out) : FOut(out) {}

  void Start(const TBoardOptions& options, std::string_view port);
  void Frame(const std::vector<std::uint8_t>& frame);
  void Ignored(const std::vector<std::uint8_t>& bytes);
  void Reply(TReplyKind kind, const std::vector<std::uint8_t>& bytes, bool dropped);
  void Picture(const TBoardPicture& picture, const std::vector<std::string>& files);
  void FileError(const std::string& path, const std::string& text);
  void Abandoned(int number, std::size_t received, std::size_t expected);
  void HangUp(std::int64_t payloadBytes);
  void Refused(const std::vector<std::uint8_t>& frame, const std::string& reason);
  void Overrun(const std::vector<std::uint8_t>& dropped);
  void End(std::string_view reason, std::string_view detail = {});

  // Handlers that write every event of a board, pictures aside (their files
  // are known only to whoever writes them), to this log.
  TBoardEvents Handlers();
  // Routes every event of the board but its pictures to this log.
  void Attach(TBoard& board) { board.Events = Handlers(); }

 private:
  void Write(std::string_view event, nlohmann::json fields);

  std::ostream& FOut;
};

}  // namespace lcdpic::board
