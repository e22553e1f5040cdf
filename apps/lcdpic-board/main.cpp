// lcdpic-board: an LCD controller board on a serial line, so the tool can be
// used and tested without hardware. It creates a pseudo-terminal and
// registers it as a virtual port (or serves an existing device with
// --port), prints the port's path on its first line, and answers the tool
// as a board would, with fault modes for tests and demos.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "board/board.h"
#include "board/board_line.h"
#include "board/board_log.h"
#include "board/board_port.h"
#include "board/picture_files.h"
#include "platform/pty.h"
#include "protocol/lcd_size.h"
#include "serial/line_profile.h"
#include "serial/port_list.h"

namespace {

namespace board = lcdpic::board;
namespace platform = lcdpic::platform;

constexpr int kExitOk = 0;
constexpr int kExitLineError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPort = 3;

std::atomic<board::TBoardLine*> gLine{nullptr};

extern "C" void OnStopSignal(int) {
  if (board::TBoardLine* line = gLine.load()) line->Stop();
}

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

struct TSettings {
  std::string Name = "lcdpic-board";
  std::string Port;
  std::uint32_t Baud = lcdpic::serial::kDefaultBaudRate;
  std::string Out;
  std::string Panel = "800x480";
  std::string Log;
  std::string AckByte = "0x77";
  int PaceBaud = 0;
  board::TBoardOptions Options;
};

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
  app.add_option("--pace-baud", s.PaceBaud, "take bytes no faster than a line of this rate")
      ->check(CLI::NonNegativeNumber);
}

// The pseudo-terminal line, held open from our side too, so that the tool
// may close and reopen its port between runs without the line dying.
struct TPtyLine {
  std::unique_ptr<platform::Pty> Pty;
  int Keeper = -1;
  std::unique_ptr<lcdpic::serial::VirtualPortRegistration> Registration;
  ~TPtyLine() {
    if (Keeper >= 0) close(Keeper);
  }
};

class TBoardProgram {
 public:
  explicit TBoardProgram(TSettings& settings) : FSettings(settings), FBoard(settings.Options) {}

  int Run() {
    if (!PrepareOutput()) return kExitUsage;
    const int fd = OpenLine();
    if (fd < 0) return kExitPort;

    board::TBoardLine line(fd, FBoard, FSettings.PaceBaud);
    gLine = &line;
    // From here a stop signal reaches the line, even before Run().
    InstallStopSignals();
    if (FLog) FLog->Start(FSettings.Options, FPortPath);
    std::cout << FPortPath << std::endl;
    const board::TLineResult result = line.Run();
    gLine = nullptr;
    return Finish(result);
  }

 private:
  bool PrepareOutput() {
    std::error_code error;
    if (!FSettings.Out.empty() && !std::filesystem::create_directories(FSettings.Out, error) && error) {
      std::cerr << "lcdpic-board: cannot make " << FSettings.Out << ": " << error.message() << '\n';
      return false;
    }
    if (!FSettings.Log.empty()) {
      FLogFile.open(FSettings.Log, std::ios::app);
      if (!FLogFile) {
        std::cerr << "lcdpic-board: cannot write the log " << FSettings.Log << '\n';
        return false;
      }
      FLog = std::make_unique<board::TBoardLog>(FLogFile);
      FLog->Attach(FBoard);
    }
    FBoard.Events.OnPicture = [this](const board::TBoardPicture& picture) { KeepPicture(picture); };
    return true;
  }

  int OpenLine() {
    platform::OsError error;
    if (!FSettings.Port.empty()) {
      FPort = board::TBoardPort::Open(FSettings.Port, FSettings.Baud, &error);
      if (!FPort) return Refuse(FSettings.Port, error);
      FPortPath = FSettings.Port;
      return FPort->Fd();
    }
    FPty.Pty = platform::Pty::Open(false, &error);
    if (!FPty.Pty) return Refuse("a pseudo-terminal", error);
    FPty.Keeper = open(FPty.Pty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FPty.Keeper < 0) return Refuse(FPty.Pty->SlavePath(), platform::CaptureErrno("open"));
    FPty.Registration =
        lcdpic::serial::VirtualPortRegistration::Create(FSettings.Name, FPty.Pty->SlavePath(), &error);
    if (!FPty.Registration) return Refuse("the port name " + FSettings.Name, error);
    FPortPath = FPty.Registration->LinkPath().string();
    return FPty.Pty->MasterFd();
  }

  static int Refuse(const std::string& what, const platform::OsError& error) {
    std::cerr << "lcdpic-board: cannot open " << what << ": " << error.call << ": " << error.text << '\n';
    return -1;
  }

  void KeepPicture(const board::TBoardPicture& picture) {
    std::vector<std::string> files;
    if (!FSettings.Out.empty()) {
      const board::TFileResult written = board::WritePictureFiles(FSettings.Out, picture);
      files = written.Written;
      if (!written.Ok) {
        std::cerr << "lcdpic-board: " << written.Path << ": " << written.Text << '\n';
        if (FLog) FLog->FileError(written.Path, written.Text);
      }
    }
    if (FLog) FLog->Picture(picture, files);
    std::cout << "picture " << picture.Number << ": " << picture.Width << "x" << picture.Height << ", "
              << picture.Payload.size() << " bytes";
    for (const auto& file : files) std::cout << " -> " << file;
    std::cout << std::endl;
  }

  int Finish(const board::TLineResult& result) {
    switch (result.End) {
      case board::TLineResult::TEnd::Stopped:
        if (FLog) FLog->End("stopped");
        return kExitOk;
      case board::TLineResult::TEnd::HungUp:
        // Closing our end is what the tool sees as the line going dead.
        if (FPort) FPort->Close();
        if (FPty.Pty) FPty.Pty->CloseMaster();
        if (FLog) FLog->End("hangup");
        std::cout << "hung up after " << FBoard.PayloadBytes() << " payload bytes" << std::endl;
        return kExitOk;
      case board::TLineResult::TEnd::LineError:
        break;
    }
    if (FLog) FLog->End("line_error", result.Text);
    std::cerr << "lcdpic-board: " << result.Text << '\n';
    return kExitLineError;
  }

  TSettings& FSettings;
  board::TBoard FBoard;
  std::ofstream FLogFile;
  std::unique_ptr<board::TBoardLog> FLog;
  std::unique_ptr<board::TBoardPort> FPort;
  TPtyLine FPty;
  std::string FPortPath;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"lcdpic-board: an LCD controller board on a serial line, for tests and demos"};
  TSettings settings;
  AddOptions(app, settings);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }

  const auto panel = lcdpic::protocol::ParseSizeText(settings.Panel);
  const auto ackByte = ParseAckByte(settings.AckByte);
  if (!panel || !ackByte) {
    std::cerr << "lcdpic-board: " << (panel ? "--ack-byte takes 0x77, 0x88 or 0x99" : "--panel takes WxH, e.g. 800x480")
              << '\n';
    return kExitUsage;
  }
  settings.Options.Panel = *panel;
  settings.Options.AckByte = *ackByte;

  TBoardProgram program(settings);
  return program.Run();
}
