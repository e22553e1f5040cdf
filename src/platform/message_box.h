// The seam for the few message boxes the serial layer shows ("This is
// Receive Error", a refused write request). The window installs a handler
// that shows a modal box with the application's title and one OK button;
// until then the text goes to standard error, which suits the command line.
// Tests install a handler that records the texts.
#pragma once

#include <functional>
#include <string_view>

namespace lcdpic::platform {

using MessageBoxHandler = std::function<void(std::string_view text)>;

void ShowMessageBox(std::string_view text);

// Installs `handler` (null restores the standard-error default); returns
// the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace lcdpic::platform
