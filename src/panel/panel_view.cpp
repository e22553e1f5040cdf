/*
 * Holds one image and paints it centred on a dark background, scaled without smoothing. Painting
 * and any caller that asks for ImageRect get the same placement.
 */
#include "panel/panel_view.h"

#include <QPainter>

namespace lcdpic::panel {

TPanelView::TPanelView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(160, 120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPanelView::SetImage(const QImage& image) {
  FImage = image;
  update();
}

// With no image the widget asks for 400x240; with one, it asks for the image's own size.
QSize TPanelView::sizeHint() const { return FImage.isNull() ? QSize(400, 240) : FImage.size(); }

QRect TPanelView::ImageRect() const {
  if (FImage.isNull()) return {};
  // A 320x240 image in an 800x400 widget fits to 533x400 and is drawn from x 133.
  const QSize fitted = FImage.size().scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TPanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  if (FImage.isNull()) return;
  // Nearest pixel: an enlarged panel shows its pixels, not a blur.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(ImageRect(), FImage);
}

}  // namespace lcdpic::panel
