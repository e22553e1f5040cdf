// The port chooser. Port names are device paths, much longer than the box is
// wide, and what tells them apart is their end ("…/ttyUSB0", "…/lcdpic-board"):
// the box shows the chosen name cut at the left, while its text stays the
// whole path that the port is opened with.
#pragma once

#include <QComboBox>

namespace lcdpic::window {

class TPortComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TPortComboBox(QWidget* parent = nullptr);

  // What the closed box shows for the current item.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lcdpic::window
