// A board ready for the tool to open: its line (a pseudo-terminal registered
// as a virtual port, or an existing serial device), the board logic serving
// that line on a thread of its own, and the pictures it received. The board
// emulator program, the window's picture, the panel and the tests all set a
// board up through this one type.
//
// Threads: Open*, Watch, Start, Wait, Close and the destructor on the owner's
// thread. RequestStop from any thread or a signal handler. SetOptions,
// Options, Board().Picture* and Ended from any thread. The watchers' handlers
// run on the board's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/board_line.h"
#include "platform/os_error.h"

namespace lcdpic::platform {
class Pty;
}
namespace lcdpic::serial {
class VirtualPortRegistration;
}

namespace lcdpic::board {

class TBoardPort;

// What failed while the line was set up: the thing ("a pseudo-terminal",
// "the port name NAME", a device path) and the system's error.
struct TLineSetupError {
  std::string What;
  platform::OsError Os;
};

struct TPtyLineSettings {
  // Registered as a virtual port under this name; empty: not registered,
  // the tool opens the slave's own path.
  std::string Name;
  // Our own descriptor on the slave keeps the line alive while the tool
  // closes and reopens its port between runs.
  bool HoldSlave = true;
};

// The board's events, and those of the line that carries its replies.
struct TVirtualBoardEvents : TBoardEvents {
  // A reply dropped because the other end reads nothing (see TBoardLine).
  std::function<void(const std::vector<std::uint8_t>& dropped)> OnOverrun;
  // The board stopped serving: stopped, hung up (its end of the line is then
  // closed) or a line error.
  std::function<void(const TLineResult& result)> OnLineEnd;
};

class TVirtualBoard {
 public:
  static std::unique_ptr<TVirtualBoard> OnPty(const TPtyLineSettings& settings,
                                              TLineSetupError* error = nullptr);
  // Serves an existing serial device, raw 8N1 at `baud`.
  static std::unique_ptr<TVirtualBoard> OnDevice(const std::string& path, std::uint32_t baud,
                                                 TLineSetupError* error = nullptr);
  ~TVirtualBoard();
  TVirtualBoard(const TVirtualBoard&) = delete;
  TVirtualBoard& operator=(const TVirtualBoard&) = delete;

  // What the tool opens: the registered link, the slave or the device.
  const std::string& PortPath() const { return FPortPath; }
  // The board's end of the line, for a test that plays the board itself
  // instead of calling Start.
  int BoardFd() const;

  // Adds handlers for the board's events; before Start.
  void Watch(TVirtualBoardEvents events);
  // Plays the board on its own thread until RequestStop, Close, the hang-up
  // fault or a line error. Once only.
  TBoard& Start(const TBoardOptions& options, int paceBaud = 0);
  void RequestStop();
  // Waits for the board's thread to end; its result (Stopped when it never
  // ran).
  TLineResult Wait();
  TLineResult Stop() {
    RequestStop();
    return Wait();
  }
  // Stops the board, closes the line and removes the registration.
  void Close();
  bool Ended() const { return FEnded.load(); }

  // The fault modes in force, and new ones from the next byte on (the panel
  // stays as started).
  TBoardOptions Options() const;
  int PaceBaud() const;
  void SetOptions(const TBoardOptions& options, int paceBaud);

  TBoard& Board() { return *FBoard; }
  const TBoard& Board() const { return *FBoard; }

 private:
  TVirtualBoard() = default;
  void Serve();
  void InstallDispatch();
  void CloseBoardEnd();

  std::unique_ptr<platform::Pty> FPty;
  int FSlaveHolder = -1;
  std::unique_ptr<serial::VirtualPortRegistration> FRegistration;
  std::unique_ptr<TBoardPort> FDevice;
  std::string FPortPath;

  std::vector<TVirtualBoardEvents> FWatchers;
  std::unique_ptr<TBoard> FBoard = std::make_unique<TBoard>(TBoardOptions{});
  std::unique_ptr<TBoardLine> FLine;
  std::atomic<TBoardLine*> FRunningLine{nullptr};
  std::thread FThread;
  std::atomic<bool> FEnded{false};
  TLineResult FResult;

  mutable std::mutex FOptionsLock;
  TBoardOptions FOptions;
  int FPaceBaud = 0;
};

}  // namespace lcdpic::board
