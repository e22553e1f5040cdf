// Thread message queues on Windows are the system's own: PostThreadMessageW,
// PeekMessageW and MsgWaitForMultipleObjectsEx. A message's block travels
// with it as a heap copy of the whole message, whose address is the system
// message's lParam; the taker frees it. The system's queue exists only once
// its thread calls a message function, and its limit is system-wide, so
// each queue has a record of ours beside it: posts kept until the thread
// made its queue, the capacity its owner chose, the count of refusals, and
// whether the thread has stopped taking messages.
#include "platform/thread_queue.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// First: the window manager's part must come with the system's headers
// before any header of ours includes them without it.
#include "platform/windows_user_api.h"

#include "platform/last_error.h"
#include "platform/os_error_win32.h"
#include "platform/thread_queue_win32.h"
#include "platform/wait_win32.h"

namespace lcdpic::platform {
namespace {

// The system message that carries one of ours.
constexpr UINT kCarrier = WM_APP + 0x2A1;

struct QueueRecord {
  std::mutex mutex;
  DWORD thread = 0;  // the system's id once the thread has made its queue
  bool closed = false;
  std::deque<Message> early;  // posts taken before that
  std::size_t pending = 0;    // posted and not yet taken
  std::size_t capacity = kDefaultQueueCapacity;
  std::size_t refusals = 0;
};

std::mutex g_registry_mutex;
std::map<ThreadId, std::shared_ptr<QueueRecord>>& Registry() {
  static auto* registry = new std::map<ThreadId, std::shared_ptr<QueueRecord>>();
  return *registry;
}

std::shared_ptr<QueueRecord> Find(ThreadId id) {
  std::lock_guard lock(g_registry_mutex);
  const auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second;
}

// Posts to the system's queue; the record's lock is held.
bool PostNative(QueueRecord& record, Message message) {
  auto* carried = new Message(std::move(message));
  if (!::PostThreadMessageW(record.thread, kCarrier, 0, reinterpret_cast<LPARAM>(carried))) {
    delete carried;  // the system's last error: 1444, 1816
    return KeepLastError("PostThreadMessage");
  }
  ++record.pending;
  return true;
}

// Takes every message of ours out of the calling thread's system queue.
void DrainNative() {
  MSG system{};
  while (::PeekMessageW(&system, reinterpret_cast<HWND>(-1), kCarrier, kCarrier, PM_REMOVE)) {
    delete reinterpret_cast<Message*>(system.lParam);
  }
}

// The id and record of the calling thread; forgotten when a thread that is
// no platform::Thread exits.
struct CurrentQueue {
  ThreadId id = 0;
  std::shared_ptr<QueueRecord> record;
  bool owned = false;  // registered here, not by a Thread object

  ~CurrentQueue() {
    if (owned) detail::CloseThreadQueue(id, true);
  }
};

thread_local CurrentQueue t_current;

QueueRecord& Current() {
  if (!t_current.record) {
    const ThreadId id = detail::NextThreadId();
    detail::RegisterThreadQueue(id);
    detail::BindThreadQueue(id);
    t_current.owned = true;
  }
  return *t_current.record;
}

}  // namespace

namespace detail {

ThreadId NextThreadId() {
  static std::atomic<ThreadId> next{1};
  return next.fetch_add(1);
}

void RegisterThreadQueue(ThreadId id) {
  std::lock_guard lock(g_registry_mutex);
  Registry()[id] = std::make_shared<QueueRecord>();
}

void SetThreadQueueCapacity(ThreadId id, std::size_t capacity) {
  if (const auto record = Find(id)) {
    std::lock_guard lock(record->mutex);
    record->capacity = capacity;
  }
}

void BindThreadQueue(ThreadId id) {
  const auto record = Find(id);
  if (!record) return;
  MSG system{};
  ::PeekMessageW(&system, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
  t_current.id = id;
  t_current.record = record;
  std::lock_guard lock(record->mutex);
  record->thread = ::GetCurrentThreadId();
  while (!record->early.empty()) {
    --record->pending;
    if (!PostNative(*record, std::move(record->early.front()))) ++record->refusals;
    record->early.pop_front();
  }
}

void CloseThreadQueue(ThreadId id, bool forget) {
  if (const auto record = Find(id)) {
    std::deque<Message> dropped;
    std::lock_guard lock(record->mutex);
    record->closed = true;
    dropped.swap(record->early);
    if (record->thread == ::GetCurrentThreadId()) DrainNative();
    record->pending = 0;
  }
  if (forget) {
    std::lock_guard lock(g_registry_mutex);
    Registry().erase(id);
  }
}

}  // namespace detail

bool PostThreadMessage(ThreadId id, Message message) {
  const auto record = Find(id);
  if (!record) {
    return Refuse(kErrorInvalidThreadId, "PostThreadMessage");
  }
  std::lock_guard lock(record->mutex);
  if (record->closed) {
    return Refuse(kErrorInvalidThreadId, "PostThreadMessage");
  }
  if (record->pending >= record->capacity) {
    ++record->refusals;
    return Refuse(kErrorNotEnoughQuota, "PostThreadMessage");
  }
  if (record->thread == 0) {
    record->early.push_back(std::move(message));
    ++record->pending;
    return true;
  }
  if (!PostNative(*record, std::move(message))) {
    if (GetLastError() == kErrorNotEnoughQuota) ++record->refusals;
    return false;
  }
  return true;
}

bool PostThreadMessage(ThreadId id, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam, Block block) {
  return PostThreadMessage(id, Message{message, wParam, lParam, std::move(block), {}});
}

ThreadId CurrentThreadId() {
  Current();
  return t_current.id;
}

bool PeekMessage(Message* out) {
  QueueRecord& record = Current();
  MSG system{};
  if (!::PeekMessageW(&system, reinterpret_cast<HWND>(-1), kCarrier, kCarrier, PM_REMOVE)) {
    return false;
  }
  std::unique_ptr<Message> carried(reinterpret_cast<Message*>(system.lParam));
  {
    std::lock_guard lock(record.mutex);
    if (record.pending > 0) --record.pending;
  }
  *out = std::move(*carried);
  return true;
}

int MsgWaitForMultipleObjects(std::span<const Waitable> items, std::uint32_t timeout_ms) {
  Current();
  const detail::PresentHandles present(items);
  const std::size_t count = present.handles.size();
  if (count >= MAXIMUM_WAIT_OBJECTS) {
    (void)Refuse(kErrorInvalidParameter, "MsgWaitForMultipleObjectsEx");
    return kWaitFailed;
  }
  // MWMO_INPUTAVAILABLE: a message already in the queue ends the wait too.
  const DWORD ready = ::MsgWaitForMultipleObjectsEx(static_cast<DWORD>(count), present.handles.data(),
                                                    timeout_ms, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE);
  if (ready == WAIT_OBJECT_0 + count) return static_cast<int>(items.size());
  return present.Result(ready, "MsgWaitForMultipleObjectsEx");
}

void SetCurrentQueueCapacity(std::size_t capacity) {
  QueueRecord& record = Current();
  std::lock_guard lock(record.mutex);
  record.capacity = capacity;
}

std::size_t QueueRefusals(ThreadId id) {
  const auto record = Find(id);
  if (!record) return 0;
  std::lock_guard lock(record->mutex);
  return record->refusals;
}

}  // namespace lcdpic::platform
