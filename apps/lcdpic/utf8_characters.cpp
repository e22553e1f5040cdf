/*
 * Splits text into UTF-8 characters by their lead bytes and decodes each code point.
 */
#include "utf8_characters.h"

namespace lcdpic::cli {

std::vector<TUtf8Character> Utf8Characters(std::string_view text) {
  std::vector<TUtf8Character> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (std::size_t k = 1; k < length; ++k) {
      // Input that is cut short or has a bad continuation byte makes the lead stand alone.
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 1;
    }
    // The lead's payload bits are masked: length 2 keeps 0x1F, 3 keeps 0x0F, and 4 keeps 0x07.
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({text.substr(i, length), code});
    i += length;
  }
  return out;
}

}  // namespace lcdpic::cli
