#include "window/deliberate_combo_box.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace lcdpic::window {

namespace {

// Keys with which a closed combo box would step to another item at once.
bool StepsTheClosedBox(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      // Alt with an arrow already drops the list down.
      return !(event.modifiers() & Qt::AltModifier);
    default:
      break;
  }
  // Typing jumps to the item starting with the letter.
  const QString text = event.text();
  return !text.isEmpty() && text.front().isPrint() && !text.front().isSpace() &&
         !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

void TDeliberateComboBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

void TDeliberateComboBox::keyPressEvent(QKeyEvent* event) {
  if (StepsTheClosedBox(*event)) {
    event->accept();
    showPopup();
    return;
  }
  QComboBox::keyPressEvent(event);
}

}  // namespace lcdpic::window
