#include "window/notice_pump.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/notify_target.h"
#include "platform/process_messages.h"

namespace lcdpic::window {

TNoticePump::TNoticePump(platform::NotifyTarget& target, QObject* parent)
    : QObject(parent),
      FTarget(target),
      FNotifier(new QSocketNotifier(target.Fd(), QSocketNotifier::Read, this)) {
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { FTarget.Dispatch(); });
  FPreviousHook = platform::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
}

TNoticePump::~TNoticePump() {
  FNotifier->setEnabled(false);
  platform::SetProcessMessagesHook(std::move(FPreviousHook));
}

}  // namespace lcdpic::window
