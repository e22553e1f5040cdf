// A combo box whose value changes only by a deliberate choice in its list.
// Changing the panel resolution unticks every picture of the old size, so a
// wheel notch that happens to pass over the box, or an arrow key pressed
// while the closed box has the focus, must not change it: the wheel goes on
// to what lies under the box, and the keys that would step the closed box
// (the arrows, Page Up and Down, Home, End, a typed letter) drop its list
// down instead, with the chosen item highlighted. There the arrows move and
// Enter or a click chooses; Esc leaves the value as it was.
#pragma once

#include <QComboBox>

namespace lcdpic::window {

class TDeliberateComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDeliberateComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lcdpic::window
