/*
 * Wraps the board session so each event it reports reaches the handler later, as a queued call on
 * this object's thread, in arrival order.
 */
#include "window/session_bridge.h"

namespace lcdpic::window {

TSessionBridge::TSessionBridge(THandler handler, download::TSessionLimits limits, QObject* parent)
    : QObject(parent), FHandler(std::move(handler)) {
  FSession = std::make_unique<download::TBoardSession>(
      [this](download::TSessionEvent event) {
        QMetaObject::invokeMethod(
            this, [this, event = std::move(event)] { FHandler(event); }, Qt::QueuedConnection);
      },
      limits);
}

TSessionBridge::~TSessionBridge() { FSession.reset(); }

}  // namespace lcdpic::window
