// lcdpic: the command line for scripts and firmware builds.
#include <clocale>

#include "commands.h"

int main(int argc, char** argv) {
  // Size texts use the decimal separator of the user's locale.
  std::setlocale(LC_ALL, "");

  CLI::App app{"lcdpic: pictures for the colour LCD controller board"};
  app.require_subcommand(1);
  int status = lcdpic::cli::kExitOk;
  lcdpic::cli::AddInfoCommand(app, status);
  lcdpic::cli::AddConvertCommand(app, status);
  lcdpic::cli::AddPortsCommand(app, status);
  lcdpic::cli::AddTestCommand(app, status);
  lcdpic::cli::AddSendCommand(app, status);
  lcdpic::cli::AddListCommand(app, status);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? lcdpic::cli::kExitOk : lcdpic::cli::kExitUsage;
  }
  return status;
}
