// One --json event or record as one line of text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace lcdpic::cli {

// File names need not be valid UTF-8, and JSON text must be. A field whose
// text is not (a file name, or a message naming one) keeps that text with
// U+FFFD for each byte that is not, so a person can read it, and is
// followed by a field of the same name with "_bytes" added ("file_bytes")
// that holds the exact bytes in base64 (RFC 4648, padded), so a script can
// find the file again. Valid text gets no such field.
std::string JsonLine(const nlohmann::ordered_json& line);

}  // namespace lcdpic::cli
