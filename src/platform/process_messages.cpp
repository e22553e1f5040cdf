/*
 * Runs, on the calling thread, the pending notices of each notification target it owns, then the
 * single process-wide hook, but only when that same thread installed it. The hook is copied under
 * the mutex and called after unlocking, so a hook that re-enters ProcessMessages or replaces
 * itself does not deadlock.
 */
#include "platform/process_messages.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/notice_registry.h"
#include "platform/thread_queue.h"

namespace lcdpic::platform {
namespace {

std::mutex g_hook_mutex;
std::function<void()> g_hook;
ThreadId g_hook_thread = 0;

}  // namespace

void ProcessMessages() {
  const ThreadId self = CurrentThreadId();
  for (const auto& target : detail::TargetsOwnedBy(self)) {
    detail::DispatchTarget(*target);
  }
  std::function<void()> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    if (g_hook_thread == self) {
      hook = g_hook;
    }
  }
  if (hook) {
    hook();
  }
}

bool HasProcessMessagesHook() {
  const ThreadId self = CurrentThreadId();
  std::lock_guard lock(g_hook_mutex);
  return g_hook && g_hook_thread == self;
}

std::function<void()> SetProcessMessagesHook(std::function<void()> hook) {
  std::lock_guard lock(g_hook_mutex);
  std::function<void()> previous = std::move(g_hook);
  g_hook = std::move(hook);
  g_hook_thread = CurrentThreadId();
  return previous;
}

}  // namespace lcdpic::platform
