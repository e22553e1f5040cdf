/*
 * Binds a push button to one replaceable QAction: a click triggers it, and the action's changed
 * signal copies its caption, glyph, tooltip and enabled state onto the button.
 */
#include "window/action_button.h"

#include <QAction>
#include <QKeyEvent>

namespace lcdpic::window {

TActionButton::TActionButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (FAction) FAction->trigger();
  });
}

// Enter presses the focused button as Space does.
void TActionButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keypad Enter carries KeypadModifier, so that bit is masked off; Enter held with Shift or Ctrl
  // goes to the base handler.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (isEnabled()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void TActionButton::SetAction(QAction* action) {
  if (FAction == action) return;
  // The old connection is dropped first, so the earlier action's changes no longer reach the
  // button after a swap.
  disconnect(FChanged);
  FAction = action;
  if (FAction) FChanged = connect(FAction, &QAction::changed, this, &TActionButton::SyncFromAction);
  SyncFromAction();
}

void TActionButton::SyncFromAction() {
  if (!FAction) {
    setText({});
    setIcon({});
    setEnabled(false);
    return;
  }
  setText(FAction->text());
  setIcon(FAction->icon());
  // The action's shortcut shows in its tooltip; an action without one has none.
  setToolTip(FAction->shortcut().isEmpty() ? QString() : FAction->toolTip());
  setEnabled(FAction->isEnabled());
}

}  // namespace lcdpic::window
