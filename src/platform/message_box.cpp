#include "platform/message_box.h"

#include <iostream>
#include <mutex>
#include <string>
#include <utility>

namespace lcdpic::platform {
namespace {

// Until a window installs its boxes, the operator of the command line reads
// the text on standard error.
void StandardErrorBox(std::string_view text) { std::cerr << text << '\n'; }

std::mutex g_mutex;
MessageBoxHandler g_handler = StandardErrorBox;

}  // namespace

void ShowMessageBox(std::string_view text) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  handler(text);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(g_mutex);
  MessageBoxHandler previous = std::move(g_handler);
  g_handler = handler ? std::move(handler) : MessageBoxHandler(StandardErrorBox);
  return previous;
}

}  // namespace lcdpic::platform
