#include "window/port_combo_box.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace lcdpic::window {

namespace {

// Room beside the widest name for the list's frame and scroll bar.
constexpr int kPopupPadding = 32;

}  // namespace

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentTextChanged, this, &QWidget::setToolTip);
}

QString TPortComboBox::ShownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, this);
  return fontMetrics().elidedText(currentText(), Qt::ElideLeft, field.width());
}

void TPortComboBox::Reload() {
  if (!FSource) return;
  const QStringList names = FSource();
  const QString chosen = currentText();
  {
    // Refilling is no choice of the operator's and no change of the port.
    const QSignalBlocker quiet(this);
    clear();
    addItems(names);
    setCurrentIndex(chosen.isEmpty() ? -1 : findText(chosen));
  }
  if (currentText() != chosen) emit currentTextChanged(currentText());
  WidenPopup();
}

void TPortComboBox::WidenPopup() {
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    widest = std::max(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
  }
  view()->setMinimumWidth(widest + kPopupPadding);
}

void TPortComboBox::showPopup() {
  Reload();
  QComboBox::showPopup();
}

void TPortComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText = ShownText();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace lcdpic::window
