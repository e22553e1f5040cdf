// lcdpic: the command line for scripts and firmware builds.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "entry.h"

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

namespace lcdpic::cli {

int Run(std::vector<std::string> arguments) {
  CLI::App app{"lcdpic: pictures for the colour LCD controller board"};
  // An argument that starts with '/' is a path on every system (an
  // absolute one here, or a folder on the current drive on Windows), never
  // an option.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  // Which build is installed, as a person or an installer's check asks.
  app.set_version_flag("--version", "lcdpic " LCDPIC_VERSION);
  int status = kExitOk;
  AddInfoCommand(app, status);
  AddConvertCommand(app, status);
  AddPortsCommand(app, status);
  AddTestCommand(app, status);
  AddSendCommand(app, status);
  AddListCommand(app, status);

  if (arguments.size() > 1 && !KnownCommandOrOption(app, arguments[1])) {
    return kExitUsage;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  return status;
}

}  // namespace lcdpic::cli
