// The rules on picture numbers and panel sizes that the window and the
// command line share: what number the next picture of a list gets, which
// numbers the board takes, and whether a picture goes to the chosen panel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pictures/panel_fit.h"
#include "protocol/lcd_size.h"

namespace lcdpic::download {

// Whether the board takes a picture header of this number (1 to 255).
bool IsPictureNumber(std::int32_t number);

// The number the next picture added to a list gets: one above the largest
// of `numbers` (1 for none), at most 255. Numbers are not unique, so a list
// whose largest is 255 gives every further picture 255.
std::int32_t NextPictureNumber(std::span<const std::int32_t> numbers);

// The panel the window names by one of its item texts ("800 X 480"); none
// for any other text, an empty one included.
std::optional<protocol::TLcdSize> PanelOfItemText(std::string_view text);

// Whether a picture of `size` goes to `panel` as `fit` makes it: with the
// exact fit (the default, and the window's only one) only a picture of the
// panel's own size does. No panel chosen: nothing does.
bool FitsPanel(pictures::TPictureSize size, std::optional<protocol::TLcdSize> panel,
               const pictures::TFitOptions& fit = {});

}  // namespace lcdpic::download
