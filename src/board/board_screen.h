// What a person watching the board sees: the panel's memory, into which the
// picture being received is drawn as its payload arrives (top row first, as
// on a real panel); that picture's number, size, progress and rate; the
// numbers of the pictures kept; and a short log of what crossed the line.
//
// Threads: the handlers (Handlers(), given to TVirtualBoard::Watch) run on
// the board's thread; Snapshot and SetOnChange on any other. Everything is
// behind one lock; OnChange is called on the board's thread, at most once
// between two snapshots, so a viewer on another thread can be woken without
// being flooded.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "board/virtual_board.h"
#include "protocol/lcd_size.h"

namespace lcdpic::board {

enum class TScreenPhase { Waiting, Receiving, Complete, CutOff };

struct TScreenState {
  protocol::TLcdSize Panel;
  // Panel memory: Panel.Width x Panel.Height RGB565 words, high byte first,
  // top row first; a smaller picture is drawn from the top left corner.
  std::vector<std::uint8_t> Memory;
  TScreenPhase Phase = TScreenPhase::Waiting;
  int Number = 0;
  int Width = 0;
  int Height = 0;
  std::size_t Received = 0;
  std::size_t Expected = 0;
  double BytesPerSecond = 0;
  std::vector<int> StoredNumbers;
  std::vector<std::string> Log;  // the last kLogLines entries, oldest first
  std::uint64_t LogVersion = 0;  // changes whenever Log does
  std::uint64_t Accepted = 0;    // picture headers accepted so far
  bool LineEnded = false;
  TLineResult::TEnd LineEnd = TLineResult::TEnd::Stopped;
};

// Copies payload bytes [offset, offset + count) of a picture `pictureWidth`
// pixels wide into panel memory `panelWidth` pixels wide; bytes that fall
// outside the memory are left out.
void DrawPayload(std::vector<std::uint8_t>& memory, int panelWidth, int pictureWidth,
                 const std::uint8_t* payload, std::size_t offset, std::size_t count);

// A whole picture drawn into blank panel memory.
std::vector<std::uint8_t> DrawPicture(const TBoardPicture& picture, protocol::TLcdSize panel);

class TBoardScreen {
 public:
  static constexpr std::size_t kLogLines = 200;

  explicit TBoardScreen(protocol::TLcdSize panel);

  TVirtualBoardEvents Handlers();
  TScreenState Snapshot() const;
  void SetOnChange(std::function<void()> onChange);

 private:
  using TClock = std::chrono::steady_clock;

  void Accepted(const TBoardPicture& current, std::size_t expected);
  void Payload(const TBoardPicture& current, std::size_t offset, std::size_t count);
  void Completed(const TBoardPicture& picture);
  void AddLog(std::string text);
  void AddAck(std::uint8_t byte);
  void Changed();

  mutable std::mutex FLock;
  mutable bool FNotified = false;
  std::function<void()> FOnChange;
  TScreenState FState;
  std::deque<std::string> FLog;
  TClock::time_point FStarted;
  std::uint8_t FAckRunByte = 0;  // byte of the run of acknowledgements the last log line counts
  std::size_t FAckRun = 0;
};

}  // namespace lcdpic::board
