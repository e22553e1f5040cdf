#include "window/notice_pump.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/notify_target.h"
#include "platform/process_messages.h"

namespace lcdpic::window {

TNoticePump::TNoticePump(platform::NotifyTarget& target, QObject* parent)
    : QObject(parent), FTarget(target), FNotifier(nullptr) {
#if !defined(_WIN32)
  FNotifier = new QSocketNotifier(target.Fd(), QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { FTarget.Dispatch(); });
#endif
  // On Windows the target is a message-only window of this thread: Qt's
  // event loop dispatches its notices with the thread's other messages.
  FPreviousHook = platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
}

TNoticePump::~TNoticePump() {
  if (FNotifier != nullptr) FNotifier->setEnabled(false);
  platform::SetProcessMessagesHook(std::move(FPreviousHook));
}

}  // namespace lcdpic::window
