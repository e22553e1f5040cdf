#include "panel/progress_bar.h"

#include <QPainter>
#include <algorithm>

namespace lcdpic::panel {

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {}

QRect TProgressBar::Inside() const { return rect().adjusted(1, 1, -1, -1); }

// Drawn by hand, as the picture list's progress cells are, because a style
// may draw the text in one colour across the whole bar, white over the
// white unfilled part from about half way. The text is drawn twice: in the
// bar's contrasting colour over the filled part and in the text colour over
// the rest.
void TProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inside = Inside();
  painter.setPen(QColor(0xa0, 0xa0, 0xa0));
  painter.setBrush(palette().color(QPalette::Active, QPalette::Base));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const qint64 span = std::max<qint64>(1, qint64(maximum()) - minimum());
  const qint64 done = std::clamp<qint64>(qint64(value()) - minimum(), 0, span);
  QRect chunk = inside;
  chunk.setWidth(static_cast<int>(inside.width() * done / span));
  painter.fillRect(chunk, kPanelProgressColor);
  if (!isTextVisible()) return;
  const QString shown = text();
  painter.setClipRect(chunk);
  painter.setPen(kPanelProgressTextOnBar);
  painter.drawText(inside, Qt::AlignCenter, shown);
  painter.setClipRect(inside.adjusted(chunk.width(), 0, 0, 0));
  painter.setPen(palette().color(QPalette::Active, QPalette::Text));
  painter.drawText(inside, Qt::AlignCenter, shown);
}

}  // namespace lcdpic::panel
