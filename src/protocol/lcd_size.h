// Panel sizes as the operator writes them ("800x480") and the resolution
// codes the link test carries.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/constants.h"

namespace lcdpic::protocol {

struct TLcdSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TLcdSize&, const TLcdSize&) = default;
};

struct TLcdSizeCode {
  TLcdSize Size;
  std::uint8_t Code;
};

// The five panels the board knows, in the order of their codes.
inline constexpr std::array<TLcdSizeCode, 5> kLcdSizes = {{
    {{320, 240}, kLcd320x240},
    {{480, 272}, kLcd480x272},
    {{640, 480}, kLcd640x480},
    {{800, 480}, kLcd800x480},
    {{800, 600}, kLcd800x600},
}};

// "WxH" (or "WXH") with both numbers from 1 to 65535; nothing else around.
inline std::optional<TLcdSize> ParseSizeText(std::string_view text) {
  const auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    const auto* end = part.data() + part.size();
    const auto [ptr, ec] = std::from_chars(part.data(), end, value);
    if (part.empty() || ec != std::errc{} || ptr != end || value < 1 || value > 65535) {
      return std::nullopt;
    }
    return value;
  };
  const auto width = number(text.substr(0, x));
  const auto height = number(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return TLcdSize{*width, *height};
}

// The link test code of a panel size; none for a size the board does not know.
inline std::optional<std::uint8_t> LcdSizeCode(TLcdSize size) {
  for (const auto& entry : kLcdSizes) {
    if (entry.Size == size) return entry.Code;
  }
  return std::nullopt;
}

// The same for a size text such as "800x480".
inline std::optional<std::uint8_t> LcdSizeCode(std::string_view text) {
  const auto size = ParseSizeText(text);
  return size ? LcdSizeCode(*size) : std::nullopt;
}

}  // namespace lcdpic::protocol
