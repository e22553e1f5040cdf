// The notification target on Windows: a message-only window owned by the
// thread that made it. Posts are the system's PostMessageW; a notice's block
// travels as a heap copy of the whole notice, whose address is the system
// message's lParam, and the window's procedure hands it to the handler. The
// owner dispatches its notices in ProcessMessages, or any message loop of
// its thread does. The queue is the owner thread's own, whose limit is
// system-wide, so the count of pending notices is kept here as well.
#include "platform/notify_target.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/last_error.h"
#include "platform/notice_registry.h"
#include "platform/os_error_win32.h"
#include "platform/windows_user_api.h"

namespace lcdpic::platform {
namespace {

// The system message that carries one of our notices.
constexpr UINT kCarrier = WM_APP + 0x2A2;
constexpr const wchar_t* kClassName = L"lcdpic notices";

}  // namespace

namespace detail {

class NoticeQueue {
 public:
  NoticeQueue(ThreadId owner, NoticeHandler handler) : FOwner(owner), FHandler(std::move(handler)) {}

  bool Open(HWND window) {
    FWindow = window;
    return FWindow != nullptr;
  }

  bool Post(Message notice) {
    std::lock_guard lock(FMutex);
    if (FClosed) {
      return Refuse(kErrorInvalidWindowHandle, "PostMessage");
    }
    if (FPending >= kDefaultQueueCapacity) {
      return Refuse(kErrorNotEnoughQuota, "PostMessage");
    }
    auto* carried = new Message(std::move(notice));
    if (!PostMessageW(FWindow, kCarrier, 0, reinterpret_cast<LPARAM>(carried))) {
      delete carried;
      return KeepLastError("PostMessage");
    }
    ++FPending;
    return true;
  }

  // One notice, on the owner thread; no lock is held while the handler
  // runs, so it may post, dispatch again or destroy the target.
  void Handle(LPARAM carried) {
    std::unique_ptr<Message> notice(reinterpret_cast<Message*>(carried));
    {
      std::lock_guard lock(FMutex);
      if (FPending > 0) --FPending;
    }
    FHandler(*notice);
  }

  void Dispatch() {
    if (CurrentThreadId() != FOwner) {
      return;
    }
    MSG system{};
    while (!Closed() && PeekMessageW(&system, FWindow, kCarrier, kCarrier, PM_REMOVE)) {
      Handle(system.lParam);
    }
  }

  // On the owner thread: refuses later posts, releases what is pending and
  // destroys the window.
  void Close() {
    {
      std::lock_guard lock(FMutex);
      FClosed = true;
      FPending = 0;
    }
    MSG system{};
    while (PeekMessageW(&system, FWindow, kCarrier, kCarrier, PM_REMOVE)) {
      delete reinterpret_cast<Message*>(system.lParam);
    }
    DestroyWindow(FWindow);
  }

  bool Pending() const {
    std::lock_guard lock(FMutex);
    return FPending > 0;
  }
  bool Closed() const {
    std::lock_guard lock(FMutex);
    return FClosed;
  }
  ThreadId Owner() const { return FOwner; }

 private:
  mutable std::mutex FMutex;
  HWND FWindow = nullptr;
  std::size_t FPending = 0;
  bool FClosed = false;
  ThreadId FOwner;
  NoticeHandler FHandler;
};

namespace {

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCarrier) {
    auto* queue = reinterpret_cast<NoticeQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (queue != nullptr) {
      queue->Handle(lParam);
    } else {
      delete reinterpret_cast<Message*>(lParam);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = NoticeProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    RegisterClassExW(&window_class);
  });
  return CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

ThreadId OwnerOf(const NoticeQueue& target) { return target.Owner(); }

void DispatchTarget(NoticeQueue& target) { target.Dispatch(); }

bool SleepUntilNotice(std::uint32_t ms) {
  // Posted messages of the thread, which include its targets' notices.
  if (MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE) !=
      WAIT_FAILED) {
    return true;
  }
  const OsError why = CaptureLastError("MsgWaitForMultipleObjectsEx");
  SetLastError(static_cast<std::uint32_t>(why.number), why);
  return false;
}

}  // namespace detail

bool NotifyHandle::Post(Message notice) const {
  if (!FQueue) {
    return Refuse(kErrorInvalidWindowHandle, "PostMessage");
  }
  return FQueue->Post(std::move(notice));
}

bool NotifyHandle::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                        Block block) const {
  return Post(Message{message, wParam, lParam, std::move(block), {}});
}

std::unique_ptr<NotifyTarget> NotifyTarget::Create(NoticeHandler handler) {
  auto notices = std::make_shared<detail::NoticeQueue>(CurrentThreadId(), std::move(handler));
  HWND window = detail::MakeWindow();
  if (!notices->Open(window)) {
    return nullptr;  // the system has set the last error
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(notices.get()));
  detail::AddTarget(notices);
  return std::unique_ptr<NotifyTarget>(new NotifyTarget(std::move(notices)));
}

NotifyTarget::~NotifyTarget() { FQueue->Close(); }

NotifyHandle NotifyTarget::Handle() const { return NotifyHandle(FQueue); }

void NotifyTarget::Dispatch() {
  // Held by a local so that a handler destroying this target does not pull
  // the queue out from under the loop.
  const auto queue = FQueue;
  queue->Dispatch();
}

bool NotifyTarget::Pending() const { return FQueue->Pending(); }

ThreadId NotifyTarget::Owner() const { return FQueue->Owner(); }

}  // namespace lcdpic::platform
