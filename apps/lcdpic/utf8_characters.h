// Our text is UTF-8; matching a wildcard's '?' and measuring a line on a
// terminal both count characters, not bytes.
#pragma once

#include <string_view>
#include <vector>

namespace lcdpic::cli {

struct TUtf8Character {
  std::string_view Bytes;
  char32_t Code = 0;
};

// The characters of `text` in order; a byte that starts no whole
// character stands for itself (its value as the code), so a name that is
// not UTF-8 is still taken byte by byte.
std::vector<TUtf8Character> Utf8Characters(std::string_view text);

}  // namespace lcdpic::cli
