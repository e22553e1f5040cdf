// Writing the picture files the command line makes (a preview, a
// panel-sized BMP) straight to their path, so a pipe or /dev/stdout serves
// as well as a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lcdpic::pictures {

// Throws LoadError (WriteFileError) with the system's reason.
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace lcdpic::pictures
