// A push button that carries an action: it shows the action's caption and
// glyph, is enabled exactly when the action is, and triggers it when clicked.
// The action it carries can be changed at any time (open/close, send/stop).
// Enter presses it as Space does; its tooltip names the action's shortcut.
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

class QAction;

namespace lcdpic::window {

class TActionButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TActionButton(QWidget* parent = nullptr);

  void SetAction(QAction* action);
  QAction* Action() const { return FAction; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SyncFromAction();

  QPointer<QAction> FAction;
  QMetaObject::Connection FChanged;
};

}  // namespace lcdpic::window
