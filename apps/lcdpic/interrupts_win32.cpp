// Ctrl-C on Windows: the console's control handler, which the system calls
// on a thread of its own; Ctrl-Break counts as Ctrl-C. Windows has no
// SIGTERM, SIGHUP or SIGQUIT to take, and a console that is closed ends
// the process once its handler returns, so that is not taken either.
#include <csignal>

#include "interrupts.h"
#include "platform/windows_api.h"

namespace lcdpic::cli {

namespace {

BOOL WINAPI OnControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  CountInterrupt(SIGINT);
  return TRUE;
}

}  // namespace

void InstallInterruptHandler() { (void)SetConsoleCtrlHandler(OnControl, TRUE); }

void RemoveInterruptHandler() { (void)SetConsoleCtrlHandler(OnControl, FALSE); }

}  // namespace lcdpic::cli
