// The board's end of a real serial line (`lcdpic-board --port PATH`): the
// device opened the POSIX way, raw 8N1 without any flow control (payload
// bytes 0x11 and 0x13 must reach the board as data), at the line's rate.
// The settings found at open are put back on close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os_error.h"

namespace lcdpic::board {

class TBoardPort {
 public:
  // Null on failure with *error filled when given.
  static std::unique_ptr<TBoardPort> Open(const std::string& path, std::uint32_t baud,
                                          platform::OsError* error = nullptr);
  ~TBoardPort();
  TBoardPort(const TBoardPort&) = delete;
  TBoardPort& operator=(const TBoardPort&) = delete;

  int Fd() const { return FFd; }
  // Closes now: the hang-up fault.
  void Close();

 private:
  struct TSaved;
  TBoardPort(int fd, std::unique_ptr<TSaved> saved);
  int FFd;
  std::unique_ptr<TSaved> FSaved;
};

}  // namespace lcdpic::board
