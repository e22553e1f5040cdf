// The list of notification targets that ProcessMessages walks, shared by the
// POSIX and the Windows notice queues.
#include "platform/notice_registry.h"

#include <mutex>
#include <utility>

namespace lcdpic::platform::detail {
namespace {

std::mutex g_targets_mutex;
// Never destroyed: targets may be looked up while statics are torn down.
std::vector<std::weak_ptr<NoticeQueue>>& Targets() {
  static auto* targets = new std::vector<std::weak_ptr<NoticeQueue>>();
  return *targets;
}

}  // namespace

void AddTarget(std::weak_ptr<NoticeQueue> target) {
  std::lock_guard lock(g_targets_mutex);
  Targets().push_back(std::move(target));
}

std::vector<std::shared_ptr<NoticeQueue>> TargetsOwnedBy(ThreadId owner) {
  std::vector<std::shared_ptr<NoticeQueue>> owned;
  std::lock_guard lock(g_targets_mutex);
  auto& targets = Targets();
  std::erase_if(targets, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : targets) {
    if (auto target = weak.lock(); target && OwnerOf(*target) == owner) {
      owned.push_back(std::move(target));
    }
  }
  return owned;
}

}  // namespace lcdpic::platform::detail
