// A status-bar pane for messages of any length: a text too long for the
// pane is cut at its end with an ellipsis, and the whole text is its
// tooltip, instead of the pane growing over its neighbours.
#pragma once

#include <QLabel>

namespace lcdpic::window {

class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  // The text as the pane shows it at its present width.
  QString ShownText() const;

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lcdpic::window
