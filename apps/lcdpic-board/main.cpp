// lcdpic-board: an LCD controller board on a serial line, so the tool can be
// used and tested without hardware. It creates a pseudo-terminal and
// registers it as a virtual port (or serves an existing device with
// --port), prints the port's path on its first line, and answers the tool
// as a board would, with fault modes for tests and demos. --show opens a
// window with the panel as it would look.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "board/board.h"
#include "board/board_log.h"
#include "board/board_screen.h"
#include "board/picture_files.h"
#include "board/virtual_board.h"
#include "platform/status.h"
#include "protocol/lcd_size.h"
#include "serial/line_profile.h"
#include "serial/port_list.h"
#include "show_panel.h"
#include "stdout_lines.h"

namespace {

namespace board = lcdpic::board;
namespace board_app = lcdpic::board_app;
namespace platform = lcdpic::platform;

constexpr int kExitOk = 0;
constexpr int kExitLineError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;

// The board the signal handler stops; it is set only after the board was started and cleared once
// Wait returned, so a signal never reaches a board that has not started or has already been waited
// for.
std::atomic<board::TVirtualBoard*> gBoard{nullptr};
// A stop signal that came before the board ran: the board stops as soon as
// it starts, instead of the signal being lost or killing the program
// before it could put the line back.
std::atomic<bool> gStopPending{false};
// The handler loads and stores these, and only lock-free atomics may be used there; one kept with
// a lock could deadlock inside the handler.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<board::TVirtualBoard*>::is_always_lock_free,
              "used from a signal handler");
// A stop signal also writes a byte here, for the panel window: once the
// hang-up fault or a line error has ended the board's line, stopping the
// board changes nothing the window could see, so the window watches the
// signal itself. Made before the handler is installed, never closed.
int gStopPipe[2] = {-1, -1};

// The pending flag is set before gBoard is read, so a signal that lands between Start and the
// store of gBoard is still seen by Run's check of gStopPending. errno is saved and restored
// because write may change it under the interrupted code; a failed or short write to the pipe is
// ignored.
extern "C" void OnStopSignal(int) {
  const int savedErrno = errno;
  gStopPending = true;
  if (board::TVirtualBoard* running = gBoard.load()) running->RequestStop();
  if (gStopPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gStopPipe[1], &byte, 1);
  }
  errno = savedErrno;
}

void InstallStopSignals() {
  // On failure both ends become -1: the handler then skips its write and ShowPanel gets -1,
  // watching no signal. The write end is nonblocking so a full pipe can never stall the handler.
  if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
  // sa_flags stays zero, so there is no SA_RESTART: blocking calls interrupted by SIGINT or
  // SIGTERM return EINTR, which the output thread's poll and write loop retries. SIGPIPE is
  // ignored so a write to a closed reader fails with EPIPE instead of ending the program.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// The options as typed; Panel, AckByte and Chatter stay text here and are parsed in main into
// Options before the program runs.
struct TSettings {
  std::string Name = "lcdpic-board";
  std::string Port;
  std::uint32_t Baud = lcdpic::serial::kDefaultBaudRate;
  std::string Out;
  std::string Panel = "800x480";
  std::string Log;
  std::string AckByte = "0x77";
  std::string Chatter;
  int PaceBaud = 0;
  bool Show = false;
  board::TBoardOptions Options;
};

// Base 0 lets stoul take "0x77", "119" or octal "0167" alike; trailing characters are refused
// through `end`, and text with no digits or out of range throws and gives none. Only the three
// values listed are accepted.
std::optional<std::uint8_t> ParseAckByte(const std::string& text) {
  try {
    std::size_t end = 0;
    const unsigned long value = std::stoul(text, &end, 0);
    if (end != text.size()) return std::nullopt;
    if (value == 0x77 || value == 0x88 || value == 0x99) return static_cast<std::uint8_t>(value);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// "00,55,aa,10,fe" (hex, with or without 0x, separated by commas or
// spaces); none for an empty or malformed list.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text) {
  // Example: "0x10, ff" gives item "0x10", which base 16 reads as 16 (stoul accepts the 0x
  // prefix), then an empty item from the space that is skipped, then "ff" as 255. "100" is refused
  // as 256 exceeds 0xFF.
  std::vector<std::uint8_t> bytes;
  std::string item;
  // Takes the characters gathered since the last separator; an empty item (repeated separators, or
  // a leading or trailing one) counts as nothing and is not an error.
  const auto take = [&]() {
    if (item.empty()) return true;
    try {
      std::size_t end = 0;
      const unsigned long value = std::stoul(item, &end, 16);
      if (end != item.size() || value > 0xFF) return false;
      bytes.push_back(static_cast<std::uint8_t>(value));
    } catch (const std::exception&) {
      return false;
    }
    item.clear();
    return true;
  };
  for (const char c : text) {
    if (c == ',' || c == ' ') {
      if (!take()) return std::nullopt;
    } else {
      item += c;
    }
  }
  // The last item has no separator after it, so it is taken here; a list of only separators ends
  // with no bytes and is refused.
  if (!take() || bytes.empty()) return std::nullopt;
  return bytes;
}

// The number checks run during parsing, so a negative delay or a zero --drop-ack fails as a usage
// error; the text options are checked later in main.
void AddOptions(CLI::App& app, TSettings& s) {
  auto& o = s.Options;
  app.add_option("--name", s.Name, "name of the virtual port to register")->capture_default_str();
  app.add_option("--port", s.Port, "serve an existing serial device instead of a pseudo-terminal");
  app.add_option("--baud", s.Baud, "line rate of the --port device")->capture_default_str();
  app.add_option("--out", s.Out, "write every picture received as NNN.png and NNN.rgb565 here");
  app.add_option("--panel", s.Panel, "panel size WxH, reported in the log")->capture_default_str();
  app.add_option("--log", s.Log, "JSON lines of every frame and picture");
  app.add_flag("--silent", o.Silent, "never reply");
  app.add_flag("--wrong-echo", o.WrongEcho, "echo link tests with another resolution code");
  app.add_option("--ack-byte", s.AckByte, "acknowledgement byte: 0x77, 0x88 or 0x99")->capture_default_str();
  app.add_option("--ack-delay-ms", o.AckDelayMs, "pause before every reply")->check(CLI::NonNegativeNumber);
  app.add_option("--drop-ack", o.DropAck, "skip the N-th acknowledgement once")->check(CLI::PositiveNumber);
  app.add_option("--hangup-after", o.HangupAfter, "close the line after N payload bytes")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--garbage", o.Garbage, "send bursts of stray bytes ahead of replies");
  app.add_option("--seed", o.GarbageSeed, "seed of the stray bytes");
  app.add_option("--chatter", s.Chatter, "hex bytes sent right after a picture's last acknowledgement, e.g. 00,55,aa");
  app.add_option("--chatter-delay-ms", o.ChatterDelayMs,
                 "send the chatter this long after the acknowledgement (0: in the same write)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--pace-baud", s.PaceBaud, "take bytes no faster than a line of this rate")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--show", s.Show, "show the panel in a window; closing it ends the board");
}

// Another emulator holds the name: who, and what to do about it.
std::string NameInUseText(const std::string& name) {
  // This process's own pid is left out, so the text names only others. Example: holders 1234 and
  // 5678 give "the port name lcdpic-board is in use by process 1234, 5678; choose another with
  // --name".
  std::string holders;
  for (const lcdpic::platform::DeviceHolder& holder : lcdpic::serial::VirtualPortHolders(name)) {
    if (holder.pid == getpid()) continue;
    holders += (holders.empty() ? "" : ", ") + std::to_string(holder.pid);
  }
  std::string text = "the port name " + name + " is in use";
  text += holders.empty() ? " by another emulator" : " by process " + holders;
  return text + "; choose another with --name";
}

class TBoardProgram {
 public:
  TBoardProgram(TSettings& settings, int argc, char** argv)
      : FSettings(settings), FArgc(argc), FArgv(argv), FOut(STDOUT_FILENO) {}

  int Run() {
    // Before the port is announced: whoever read it may stop the board at once.
    InstallStopSignals();
    // Output and log come before the line, so a bad --out or --log exits with 2 without any port
    // being registered.
    if (!PrepareOutput()) return kExitUsage;
    if (!OpenLine()) return kExitPort;
    // Without a display --show falls back to headless with a note on standard error, not an error
    // status.
    const bool show = FSettings.Show && PanelPossible();
    // Declared in Run, so the screen is destroyed only after the board was waited for and closed.
    std::optional<board::TBoardScreen> screen;
    if (show) {
      screen.emplace(FSettings.Options.Panel);
      FBoard->Watch(screen->Handlers());
    }
    if (FLog) FLog->Start(FSettings.Options, FBoard->PortPath());
    // The port's path is the first line on standard output; the log is started first so it records
    // the path before any traffic.
    FOut.Print(FBoard->PortPath());
    FBoard->Start(FSettings.Options, FSettings.PaceBaud);
    gBoard = FBoard.get();
    // A signal that came before gBoard was stored set only the flag, so the stop is requested here
    // instead.
    if (gStopPending) FBoard->RequestStop();
    int status = kExitOk;
    // Blocks until the window is closed; the board is then waited for whether or not a window was
    // shown.
    if (show) status = board_app::ShowPanel(FArgc, FArgv, *FBoard, *screen, gStopPipe[0]);
    const board::TLineResult result = FBoard->Wait();
    gBoard = nullptr;
    const int finished = Finish(result);
    FBoard->Close();
    return status != kExitOk ? status : finished;
  }

 private:
  bool PanelPossible() {
    std::string why;
    if (board_app::CanShowPanel(why)) return true;
    std::cerr << "lcdpic-board: --show: " << why << "; running headless\n";
    return false;
  }

  bool PrepareOutput() {
    std::error_code error;
    // create_directories returns false both for a directory that already exists and for a failure;
    // only a set error code means failure.
    if (!FSettings.Out.empty() && !std::filesystem::create_directories(FSettings.Out, error) && error) {
      std::cerr << "lcdpic-board: cannot make " << FSettings.Out << ": " << error.message() << '\n';
      return false;
    }
    if (!FSettings.Log.empty()) {
      // The log is appended to, so several runs can share one file.
      FLogFile.open(FSettings.Log, std::ios::app);
      if (!FLogFile) {
        std::cerr << "lcdpic-board: cannot write the log " << FSettings.Log << '\n';
        return false;
      }
      FLog = std::make_unique<board::TBoardLog>(FLogFile);
    }
    return true;
  }

  bool OpenLine() {
    board::TLineSetupError error;
    if (!FSettings.Port.empty()) {
      FBoard = board::TVirtualBoard::OnDevice(FSettings.Port, FSettings.Baud, &error);
    } else {
      FBoard = board::TVirtualBoard::OnPty({FSettings.Name, true}, &error);
    }
    if (!FBoard) {
      // For a pseudo-terminal, a flock refused with EWOULDBLOCK means the port name is locked by
      // another process, so the holders are named instead of the raw system error.
      if (FSettings.Port.empty() && error.Os.call == "flock" && error.Os.number == EWOULDBLOCK) {
        std::cerr << "lcdpic-board: " << NameInUseText(FSettings.Name) << '\n';
        return false;
      }
      std::cerr << "lcdpic-board: cannot open " << error.What << ": " << error.Os.call << ": " << error.Os.text
                << '\n';
      return false;
    }
    board::TVirtualBoardEvents events;
    if (FLog) {
      // Copies only the TBoardEvents part of the log's handlers into the board's events, then adds
      // the overrun handler, which lives in the derived type only.
      static_cast<board::TBoardEvents&>(events) = FLog->Handlers();
      events.OnOverrun = [this](const auto& dropped) { FLog->Overrun(dropped); };
    }
    // Set with or without a log, so every picture is reported on standard output.
    events.OnPicture = [this](const board::TBoardPicture& picture) { KeepPicture(picture); };
    FBoard->Watch(std::move(events));
    return true;
  }

  // Files that were written before a failure are still listed; the failure goes to standard error
  // and, with a log, into it. The stdout line reads "picture N: WxH, B bytes" followed by " ->
  // path" per file.
  void KeepPicture(const board::TBoardPicture& picture) {
    std::vector<std::string> files;
    if (!FSettings.Out.empty()) {
      const board::TFileResult written = board::WritePictureFiles(FSettings.Out, picture);
      files = written.Written;
      if (!written.Ok()) {
        const std::string words = platform::SystemWords(written.Cause);
        std::cerr << "lcdpic-board: " << written.Path << ": " << words << '\n';
        if (FLog) FLog->FileError(written.Path, words);
      }
    }
    if (FLog) FLog->Picture(picture, files);
    std::string line = "picture " + std::to_string(picture.Number) + ": " + std::to_string(picture.Width) + "x" +
                       std::to_string(picture.Height) + ", " + std::to_string(picture.Payload.size()) + " bytes";
    for (const auto& file : files) line += " -> " + file;
    FOut.Print(std::move(line));
  }

  int Finish(const board::TLineResult& result) {
    switch (result.End) {
      case board::TLineResult::TEnd::Stopped:
        if (FLog) FLog->End("stopped");
        return kExitOk;
      case board::TLineResult::TEnd::HungUp:
        if (FLog) FLog->End("hangup");
        // A hang-up is an expected fault mode, so it exits with 0, reporting how many payload
        // bytes the board took.
        FOut.Print("hung up after " + std::to_string(FBoard->Board().PayloadBytes()) + " payload bytes");
        return kExitOk;
      case board::TLineResult::TEnd::LineError:
        break;
    }
    // Only a line error reaches this point; it is told in the log and on standard error and ends
    // with status 1.
    const std::string words = platform::SystemWords(result.Cause);
    if (FLog) FLog->End("line_error", words);
    std::cerr << "lcdpic-board: " << words << '\n';
    return kExitLineError;
  }

  TSettings& FSettings;
  int FArgc;
  char** FArgv;
  // Declared before FBoard and therefore destroyed after it, so the picture handler can print
  // until the board is gone; FLog likewise goes before FLogFile, which it writes to.
  board_app::TStdoutLines FOut;
  std::ofstream FLogFile;
  std::unique_ptr<board::TBoardLog> FLog;
  std::unique_ptr<board::TVirtualBoard> FBoard;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"lcdpic-board: an LCD controller board on a serial line, for tests and demos"};
  TSettings settings;
  AddOptions(app, settings);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the error; help and version requests give 0 and so end without a
    // usage status.
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }

  const auto panel = lcdpic::protocol::ParseSizeText(settings.Panel);
  const auto ackByte = ParseAckByte(settings.AckByte);
  if (!panel || !ackByte) {
    // When both are bad only the panel message is shown.
    std::cerr << "lcdpic-board: " << (panel ? "--ack-byte takes 0x77, 0x88 or 0x99" : "--panel takes WxH, e.g. 800x480")
              << '\n';
    return kExitUsage;
  }
  settings.Options.Panel = *panel;
  settings.Options.AckByte = *ackByte;
  // An empty --chatter leaves Options.Chatter at its default instead of being refused as an empty
  // list.
  if (!settings.Chatter.empty()) {
    const auto chatter = ParseHexBytes(settings.Chatter);
    if (!chatter) {
      std::cerr << "lcdpic-board: --chatter takes hex bytes, e.g. 00,55,aa\n";
      return kExitUsage;
    }
    settings.Options.Chatter = *chatter;
  }

  TBoardProgram program(settings, argc, argv);
  return program.Run();
}
