// An emulated board on a real pseudo-terminal, registered as a virtual port
// so that the window's port list finds it like any other port.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/virtual_board.h"
#include "serial/port_list.h"
#include "window/port_controls.h"

namespace lcdpic::window::testing {

class TBoardPort {
 public:
  // The slave is not held: the tests count the window's descriptors on it.
  explicit TBoardPort(const std::string& name, board::TBoardOptions options = {}) {
    board::TLineSetupError error;
    FBoard = board::TVirtualBoard::OnPty({name, false}, &error);
    if (!FBoard) {
      ADD_FAILURE() << "cannot set up the board's port " << name << ": " << error.What << ": " << error.Os.text;
      return;
    }
    FBoard->Start(options);
  }

  // The board stops answering; the line stays open.
  void StopServing() {
    if (FBoard) FBoard->Stop();
  }

  // The emulator is killed: its end of the line closes and its registration
  // goes, as when the kernel ends a process.
  void Vanish() {
    if (FBoard) FBoard->Close();
  }

  // What the board took in; read only after StopServing, once its thread
  // has ended.
  const board::TBoard& Board() const { return FBoard->Board(); }

  // What the window lists and opens.
  std::string Path() const { return FBoard ? FBoard->PortPath() : ""; }
  QString QPath() const { return QString::fromStdString(Path()); }

 private:
  std::unique_ptr<board::TVirtualBoard> FBoard;
};

// The tool's output on a line held, as a board's XOFF holds it, for as long
// as this lives. The hold is taken at once on a descriptor of our own on the
// line (an XOFF sent from the board's end would take effect only when the
// kernel gets round to it); open it before the window opens the port.
class TOutputHold {
 public:
  explicit TOutputHold(const std::string& path) : FFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (FFd < 0) ADD_FAILURE() << "cannot open " << path;
  }
  ~TOutputHold() {
    if (FFd < 0) return;
    if (FHeld) Release();
    ::close(FFd);
  }
  TOutputHold(const TOutputHold&) = delete;
  TOutputHold& operator=(const TOutputHold&) = delete;

  void Hold() {
    if (FFd >= 0) {
      EXPECT_EQ(tcflow(FFd, TCOOFF), 0);
    }
    FHeld = true;
  }
  void Release() {
    if (FFd >= 0) {
      EXPECT_EQ(tcflow(FFd, TCOON), 0);
    }
    FHeld = false;
  }

 private:
  int FFd;
  bool FHeld = false;
};

// A registered port that cannot be opened as a serial line: its link points
// at a plain file.
class TBrokenPort {
 public:
  TBrokenPort(const std::string& name, const std::string& plainFile) {
    platform::OsError error;
    FRegistration = serial::VirtualPortRegistration::Create(name, plainFile, &error);
    if (!FRegistration) ADD_FAILURE() << "cannot register virtual port " << name;
  }
  QString QPath() const {
    return FRegistration ? QString::fromStdString(FRegistration->LinkPath().string()) : QString();
  }

 private:
  std::unique_ptr<serial::VirtualPortRegistration> FRegistration;
};

// A file name of this test process's own: the runtime folder that the test
// main made private to it.
inline std::string ScratchPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return (std::filesystem::path(runtime != nullptr ? runtime : "/tmp") / name).string();
}

// How many of this process's descriptors refer to the device behind `path`.
inline int OpenDescriptors(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target = fs::canonical(path);
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == target) ++count;
  }
  return count;
}

// `text` is `start` followed by the system's reason for a line's end, as
// the read or write that failed on it gave it: "端口已断开: PATH (read: ...)".
inline bool LostWithReason(const QString& text, const QString& start) {
  static const QRegularExpression reason(QStringLiteral("^ \\((read|write): .+\\)$"));
  return text.startsWith(start) && reason.match(text.mid(start.size())).hasMatch();
}

// The window's port list narrowed to the virtual ports, so that the serial
// ports of the machine running the tests neither change what a test sees nor
// get opened by it.
inline TPortLister VirtualPortsOnly() {
  return [] {
    std::vector<std::string> names;
    const std::filesystem::path noHardware = serial::VirtualPortFolder() / "no-hardware-ports";
    for (serial::PortEntry& port : serial::LoadPorts(noHardware, serial::VirtualPortFolder())) {
      names.push_back(std::move(port.path));
    }
    return names;
  };
}

}  // namespace lcdpic::window::testing
