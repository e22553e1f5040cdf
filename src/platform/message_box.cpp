#include "platform/message_box.h"

#include <mutex>
#include <utility>

namespace lcdpic::platform {
namespace {

// A library never prints: until a program installs its handler, a box has
// nobody to show it to.
void NoBox(std::string_view) {}

std::mutex g_mutex;
MessageBoxHandler g_handler = NoBox;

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
  g_handler = handler ? std::move(handler) : MessageBoxHandler(NoBox);
  return previous;
}

}  // namespace lcdpic::platform
