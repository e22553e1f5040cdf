// The options that make any picture the panel's, shared by `lcdpic convert`
// and `lcdpic send`: --rotate, --fit, --dither and --background, and
// --bmp16-as-stored for 16-bit BMPs prepared with the board's byte order.
// A bad value is a usage error.
#pragma once

#include <CLI/CLI.hpp>

#include "pictures/panel_fit.h"

namespace lcdpic::cli {

void AddFitOptions(CLI::App& command, pictures::TFitOptions& options);

}  // namespace lcdpic::cli
