/*
 * Keeps one picture and a stretch flag; each setter stores its value and repaints, and painting
 * draws the picture into the rectangle PictureRect centres in the box.
 */
#include "window/image_box.h"

#include <QPainter>

namespace lcdpic::window {

TImageBox::TImageBox(QWidget* parent) : QWidget(parent) {}

void TImageBox::SetPicture(const QImage& picture) {
  FPicture = picture;
  update();
}

void TImageBox::SetStretch(bool stretch) {
  FStretch = stretch;
  update();
}

QRect TImageBox::PictureRect() const {
  if (FPicture.isNull()) return {};
  QSize size = FPicture.size();
  if (FStretch) size.scale(this->size(), Qt::KeepAspectRatio);
  // Integer halving drops odd leftovers: a box 5 pixels wider than the picture puts 2 pixels on
  // its left.
  const int left = (width() - size.width()) / 2;
  const int top = (height() - size.height()) / 2;
  return {QPoint(left, top), size};
}

void TImageBox::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, FStretch);
  painter.drawImage(PictureRect(), FPicture);
}

}  // namespace lcdpic::window
