/*
 * Draws a label's text cut at its right end to the width the layout gives it. The full text
 * becomes the tooltip only while it is cut. The size hints report zero width, so a long message
 * never widens the pane.
 */
#include "window/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace lcdpic::window {

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// Zero width, with the height of an ordinary one-line label.
QSize TElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize TElidedLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void TElidedLabel::paintEvent(QPaintEvent*) {
  const QString shown = ShownText();
  // The tooltip follows what the pane can show at this moment.
  setToolTip(shown == text() ? QString() : text());
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}

}  // namespace lcdpic::window
