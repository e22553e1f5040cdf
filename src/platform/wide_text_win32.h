// Our strings are UTF-8; the wide Windows API takes UTF-16. Paths and port
// names are converted at the call, never through the ANSI code page, so a
// picture under a Chinese folder name opens whatever the system's locale.
#pragma once

#include <string>
#include <string_view>

namespace lcdpic::platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace lcdpic::platform
