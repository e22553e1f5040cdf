// The window's board session: the session runs the port, the link test and
// the download on its own thread, and its events come back here as queued
// calls into the window's event loop, so every handler runs on the window's
// thread between two of its events and nothing ever waits inside one.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "download/board_session.h"

namespace lcdpic::window {

class TSessionBridge : public QObject {
  Q_OBJECT

 public:
  using THandler = std::function<void(const download::TSessionEvent&)>;

  // `handler` gets every event on this object's thread, in order.
  explicit TSessionBridge(THandler handler, download::TSessionLimits limits = {}, QObject* parent = nullptr);
  // Ends the session first (stop, join); events still queued are dropped
  // with this object.
  ~TSessionBridge() override;

  download::TBoardSession& Session() { return *FSession; }

 private:
  THandler FHandler;
  std::unique_ptr<download::TBoardSession> FSession;
};

}  // namespace lcdpic::window
