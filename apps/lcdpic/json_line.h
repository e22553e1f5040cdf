// One --json event or record as one line of text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lcdpic::cli {

// File names need not be valid UTF-8: what is not is replaced rather than
// failing the command.
std::string JsonLine(const nlohmann::ordered_json& line);

}  // namespace lcdpic::cli
