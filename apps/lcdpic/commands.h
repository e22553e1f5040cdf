// The subcommands of the lcdpic command line. Each one adds itself to the
// root app and, when it is the one chosen, stores its exit status.
#pragma once

#include <CLI/CLI.hpp>

namespace lcdpic::cli {

// Exit statuses shared by every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPort = 3;

void AddInfoCommand(CLI::App& root, int& status);
void AddConvertCommand(CLI::App& root, int& status);
void AddPortsCommand(CLI::App& root, int& status);
void AddTestCommand(CLI::App& root, int& status);
void AddSendCommand(CLI::App& root, int& status);
void AddListCommand(CLI::App& root, int& status);

}  // namespace lcdpic::cli
