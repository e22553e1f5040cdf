// Our strings are UTF-8 on every system. A std::filesystem::path made from a
// plain std::string reads it in the system's narrow encoding, which on
// Windows is the ANSI code page (GBK on a Chinese system), so a name with
// Chinese in it would point at another file, or at none. Paths are made and
// read back through these two, which say the text is UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lcdpic::platform {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace lcdpic::platform
