// lcdpic: the command line for scripts and firmware builds.
#include <clocale>
#include <iostream>
#include <string>

#include "board_link.h"
#include "commands.h"

namespace {

// "paint" is named as an unknown command, not as a stray argument after a
// missing one.
bool KnownCommandOrOption(CLI::App& app, const std::string& first) {
  if (first.starts_with('-')) return true;
  std::string names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    if (command->check_name(first)) return true;
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  std::cerr << "lcdpic: unknown command '" << first << "' (commands: " << names << ")\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Size texts use the decimal separator of the user's locale.
  std::setlocale(LC_ALL, "");
  lcdpic::cli::InstallMessageBoxes();

  CLI::App app{"lcdpic: pictures for the colour LCD controller board"};
  app.require_subcommand(1);
  int status = lcdpic::cli::kExitOk;
  lcdpic::cli::AddInfoCommand(app, status);
  lcdpic::cli::AddConvertCommand(app, status);
  lcdpic::cli::AddPortsCommand(app, status);
  lcdpic::cli::AddTestCommand(app, status);
  lcdpic::cli::AddSendCommand(app, status);
  lcdpic::cli::AddListCommand(app, status);

  if (argc > 1 && !KnownCommandOrOption(app, argv[1])) {
    return lcdpic::cli::kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? lcdpic::cli::kExitOk : lcdpic::cli::kExitUsage;
  }
  return status;
}
