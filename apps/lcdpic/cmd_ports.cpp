// lcdpic ports [--json]: the serial ports the window would offer, real
// devices first, then the virtual ports of running board emulators, each
// with the short name that --port also accepts and, where the system has
// one, the name it shows for the port's device ("USB Serial Port (COM5)").
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "json_line.h"
#include "serial/port_list.h"

namespace lcdpic::cli {
namespace {

struct TPortsOptions {
  bool Json = false;
};

int RunPorts(const TPortsOptions& options, std::ostream& out) {
  for (const serial::PortEntry& port : serial::LoadPorts()) {
    // The short name is what --port also takes: "ttyUSB0", "lcdpic-board".
    const std::string name = std::filesystem::path(port.path).filename().string();
    if (options.Json) {
      nlohmann::ordered_json line = {{"port", port.path}, {"name", name}, {"virtual", port.is_virtual}};
      if (!port.description.empty()) line["description"] = port.description;
      out << JsonLine(line) << '\n';
    } else {
      out << port.path << '\t' << name << (port.is_virtual ? "\tvirtual" : "");
      if (!port.description.empty()) out << '\t' << port.description;
      out << '\n';
    }
  }
  return kExitOk;
}

}  // namespace

void AddPortsCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TPortsOptions>();
  CLI::App* ports = root.add_subcommand(
      "ports", "List the serial ports: device paths, then virtual ports of running board emulators");
  ports->add_flag("--json", options->Json, "One JSON object per port and line");
  ports->callback([options, &status] { status = RunPorts(*options, std::cout); });
}

}  // namespace lcdpic::cli
