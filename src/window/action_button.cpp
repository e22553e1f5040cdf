#include "window/action_button.h"

#include <QAction>

namespace lcdpic::window {

TActionButton::TActionButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (FAction) FAction->trigger();
  });
}

void TActionButton::SetAction(QAction* action) {
  if (FAction == action) return;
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
  setEnabled(FAction->isEnabled());
}

}  // namespace lcdpic::window
