/*
 * Implements the shared number and panel rules. Each rule is a pure function that reads the
 * protocol's limits and panel table.
 */
#include "download/picture_rules.h"

#include <algorithm>

#include "protocol/constants.h"

namespace lcdpic::download {

bool IsPictureNumber(std::int32_t number) {
  return number >= protocol::kMinPictureNumber && number <= protocol::kMaxPictureNumber;
}

std::int32_t NextPictureNumber(std::span<const std::int32_t> numbers) {
  std::int32_t largest = 0;
  for (std::int32_t number : numbers) largest = std::max(largest, number);
  // The largest is capped before the increment. For example, {3, 7} gives 8, {255} gives min(255,
  // 254) + 1 = 255, and an empty list or a list of only negative numbers gives 1.
  return std::min(largest, protocol::kMaxPictureNumber - 1) + 1;
}

std::optional<protocol::TLcdSize> PanelOfItemText(std::string_view text) {
  for (const auto& panel : protocol::kLcdSizes) {
    // The match is on the exact item text, so a text that differs in spacing or case gives no
    // panel.
    if (protocol::WindowSizeText(panel.Size) == text) return panel.Size;
  }
  return std::nullopt;
}

bool FitsPanel(pictures::TPictureSize size, std::optional<protocol::TLcdSize> panel,
               const pictures::TFitOptions& fit) {
  // When no panel is given, this returns false without ever asking the fit.
  return panel && !pictures::RefusedForPanel(size, {panel->Width, panel->Height, fit});
}

}  // namespace lcdpic::download
