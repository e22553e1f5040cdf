// "Let the window's thread process its pending messages": every wait of the
// window's thread (for the writer to drain, for a reply) calls this between
// its sleep steps. It handles the pending notices of every notification
// target owned by the calling thread, then runs the hook that the window
// installs to process its own toolkit events. Safe to re-enter: a handler
// that waits again may call it.
#pragma once

#include <functional>

namespace lcdpic::platform {

void ProcessMessages();

// Installs the hook run by ProcessMessages on the thread that installs it
// (null removes it). Returns the previous hook.
std::function<void()> SetProcessMessagesHook(std::function<void()> hook);

// True when the calling thread installed a hook.
bool HasProcessMessagesHook();

}  // namespace lcdpic::platform
