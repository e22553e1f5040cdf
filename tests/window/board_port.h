// An emulated board on a real pseudo-terminal, registered as a virtual port
// so that the window's port list finds it like any other port.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "board/board.h"
#include "board/board_line.h"
#include "platform/pty.h"
#include "serial/port_list.h"
#include "window/port_controls.h"

namespace lcdpic::window::testing {

class TBoardPort {
 public:
  explicit TBoardPort(const std::string& name, board::TBoardOptions options = {})
      : FBoard(options) {
    platform::OsError error;
    FPty = platform::Pty::Open(true, &error);
    if (!FPty) {
      ADD_FAILURE() << "cannot open a pseudo-terminal";
      return;
    }
    FRegistration = serial::VirtualPortRegistration::Create(name, FPty->SlavePath(), &error);
    if (!FRegistration) ADD_FAILURE() << "cannot register virtual port " << name;
    FLine = std::make_unique<board::TBoardLine>(FPty->MasterFd(), FBoard);
    FThread = std::thread([this] { FLine->Run(); });
  }

  ~TBoardPort() { StopServing(); }

  // The board stops answering; the line stays open.
  void StopServing() {
    if (FThread.joinable()) {
      FLine->Stop();
      FThread.join();
    }
  }

  // What the board took in; read only after StopServing, once its thread
  // has ended.
  const board::TBoard& Board() const { return FBoard; }

  // What the window lists and opens.
  std::string Path() const { return FRegistration ? FRegistration->LinkPath().string() : ""; }
  QString QPath() const { return QString::fromStdString(Path()); }

 private:
  board::TBoard FBoard;
  std::unique_ptr<platform::Pty> FPty;
  std::unique_ptr<serial::VirtualPortRegistration> FRegistration;
  std::unique_ptr<board::TBoardLine> FLine;
  std::thread FThread;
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
