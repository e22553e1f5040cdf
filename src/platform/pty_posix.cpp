/*
 * Opens a pseudo-terminal master with posix_openpt, grants and unlocks its slave, takes the
 * slave's path and makes the pair raw before returning it. Any step failing after the open closes
 * the master and reports that step's errno under its call name. CloseMaster leaves the descriptor
 * at -1, so closing early and then destroying the Pty closes it once.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace lcdpic::platform {
namespace {

// Termios set through the master apply to the pair, so the slave is raw
// before anyone opens it.
bool MakeRaw(int master) {
  termios settings{};
  if (tcgetattr(master, &settings) != 0) {
    return false;
  }
  cfmakeraw(&settings);
  return tcsetattr(master, TCSANOW, &settings) == 0;
}

}  // namespace

std::unique_ptr<Pty> Pty::Open(bool nonblocking_master, OsError* error) {
  const int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | (nonblocking_master ? O_NONBLOCK : 0);
  const int master = posix_openpt(flags);
  if (master < 0) {
    CaptureErrnoTo(error, "posix_openpt");
    return nullptr;
  }
  char name[128];
  const char* failed = nullptr;
  if (grantpt(master) != 0) {
    failed = "grantpt";
  } else if (unlockpt(master) != 0) {
    failed = "unlockpt";
  } else if (ptsname_r(master, name, sizeof name) != 0) {
    failed = "ptsname_r";
  } else if (!MakeRaw(master)) {
    // A failure in MakeRaw's tcgetattr is also reported under "tcsetattr".
    failed = "tcsetattr";
  }
  if (failed != nullptr) {
    CaptureErrnoTo(error, failed);
    close(master);
    return nullptr;
  }
  return std::unique_ptr<Pty>(new Pty(master, name));
}

Pty::~Pty() { CloseMaster(); }

void Pty::CloseMaster() {
  if (FMaster >= 0) {
    close(FMaster);
    FMaster = -1;
  }
}

}  // namespace lcdpic::platform
