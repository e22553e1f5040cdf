// A pseudo-terminal pair: the master end stays with us (a test or the board
// emulator plays the board on it), the slave path is what the component opens
// as its port. The slave starts in raw mode so that nothing rewrites bytes
// before the component has configured it. Closing the master is the
// "other end gone" case of a serial line.
#pragma once

#include <memory>
#include <string>

#include "platform/os_error.h"

namespace lcdpic::platform {

class Pty {
 public:
  // Null on failure with *error filled when given. The master is opened
  // non-blocking when `nonblocking_master`.
  static std::unique_ptr<Pty> Open(bool nonblocking_master = false, OsError* error = nullptr);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int MasterFd() const { return FMaster; }
  const std::string& SlavePath() const { return FSlavePath; }

  // Closes the master end now (the line hangs up for whoever holds the slave).
  void CloseMaster();

 private:
  Pty(int master, std::string slave_path) : FMaster(master), FSlavePath(std::move(slave_path)) {}
  int FMaster;
  std::string FSlavePath;
};

}  // namespace lcdpic::platform
