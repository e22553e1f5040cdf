// The panels the board knows: one table gives their sizes, the resolution
// codes the link test carries, the window's item texts ("800 X 480") and the
// command line's list ("320x240, ... or 800x600").
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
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

// The five panels, in the order of their codes (and of the window's items).
inline constexpr std::array<TLcdSizeCode, 5> kLcdSizes = {{
    {{320, 240}, 1},
    {{480, 272}, 2},
    {{640, 480}, 3},
    {{800, 480}, 4},
    {{800, 600}, 5},
}};

// "800x480", as the command line and the emulator write a size.
inline std::string SizeText(TLcdSize size) {
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// "800 X 480", the window's item text.
inline std::string WindowSizeText(TLcdSize size) {
  return std::to_string(size.Width) + " X " + std::to_string(size.Height);
}

// "320x240, 480x272, 640x480, 800x480 or 800x600", for help and refusals.
inline std::string PanelListText() {
  std::string text;
  for (std::size_t i = 0; i < kLcdSizes.size(); ++i) {
    if (i > 0) text += i + 1 == kLcdSizes.size() ? " or " : ", ";
    text += SizeText(kLcdSizes[i].Size);
  }
  return text;
}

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
