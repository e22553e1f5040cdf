// The seam for the few message boxes the serial layer shows ("This is
// Receive Error", a refused write request). Each program installs its own
// handler: the window a modal box with the application's title and one OK
// button, the command line a line on standard error. Without a handler the
// text goes nowhere, since a library never prints. Tests install a handler
// that records the texts.
#pragma once

#include <functional>
#include <string_view>

namespace lcdpic::platform {

using MessageBoxHandler = std::function<void(std::string_view text)>;

void ShowMessageBox(std::string_view text);

// Installs `handler` (null restores the silent default); returns
// the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace lcdpic::platform
