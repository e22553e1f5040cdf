// Brings the serial component's notices into the Qt window's thread in both
// ways the window's thread can be busy:
// - idle in Qt's event loop: a socket notifier on the notification target's
//   descriptor dispatches the notices as soon as one is posted;
// - inside a wait (drain, acknowledgement, link test echo): the wait's
//   "process pending messages" step handles the notices and, through the hook
//   installed here, Qt's own pending events, so the operator's clicks (the
//   stop action above all) run during the wait.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace lcdpic::platform {
class NotifyTarget;
}

namespace lcdpic::window {

class TNoticePump : public QObject {
  Q_OBJECT

 public:
  // Must be made on the thread that owns `target`; the target must outlive
  // the pump.
  TNoticePump(platform::NotifyTarget& target, QObject* parent = nullptr);
  ~TNoticePump() override;

 private:
  platform::NotifyTarget& FTarget;
  QSocketNotifier* FNotifier;
  std::function<void()> FPreviousHook;
};

}  // namespace lcdpic::window
