/*
 * A serial-port combo box whose list is filled again from its source each time it drops down.
 * Device names from the system's port list are kept under their own item role, so the item text
 * stays the name the port is opened with. A delegate draws those names beside the ports, and the
 * closed box draws its text cut at the left. Reload runs Describe before WidenPopup, because the
 * widths are measured from the described labels.
 */
#include "window/port_combo_box.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <algorithm>

#include "serial/port_list.h"

namespace lcdpic::window {

namespace {

// Room beside the widest name for the list's frame and scroll bar.
constexpr int kPopupPadding = 32;
constexpr int kDescriptionRole = Qt::UserRole + 1;

// "COM5  USB Serial Port (COM5)": the port, then what the system calls it.
QString Labelled(const QString& name, const QString& description) {
  // An empty description gives the bare port name.
  return description.isEmpty() ? name : name + QStringLiteral("  ") + description;
}

// The dropped-down list shows each port with its device's name.
class TDescribedPortDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the drawn text changes; the item's own text stays the port name.
    option->text = Labelled(option->text, index.data(kDescriptionRole).toString());
  }
};

QHash<QString, QString> SystemDescriptions() {
  QHash<QString, QString> descriptions;
  // Ports without a description are left out, so Describe skips them.
  for (const serial::PortEntry& port : serial::LoadPorts()) {
    if (!port.description.empty()) {
      descriptions.insert(QString::fromStdString(port.path), QString::fromStdString(port.description));
    }
  }
  return descriptions;
}

}  // namespace

// The port source stays empty until SetPortSource is called, and Reload does nothing before then.
TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent), FDescriptions(&SystemDescriptions) {
  connect(this, &QComboBox::currentTextChanged, this, &TPortComboBox::ShowToolTip);
}

void TPortComboBox::ShowToolTip() {
  setToolTip(Labelled(currentText(), currentData(kDescriptionRole).toString()));
}

QString TPortComboBox::ShownText() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                              QStyle::SC_ComboBoxEditField, this);
  // Eliding at the left keeps the end of the path that tells ports apart, for example "…ttyUSB0".
  return fontMetrics().elidedText(currentText(), Qt::ElideLeft, field.width());
}

void TPortComboBox::Reload() {
  if (!FSource) return;
  const QStringList names = FSource();
  const QString chosen = currentText();
  {
    // Refilling is no choice of the operator's and no change of the port.
    const QSignalBlocker quiet(this);
    // Without the blocker, clear() and addItems would each report a new current text for what is
    // only a refill.
    clear();
    addItems(names);
    Describe();
    // findText gives -1 when the chosen port is gone, so nothing stays chosen instead of the first
    // item.
    setCurrentIndex(chosen.isEmpty() ? -1 : findText(chosen));
  }
  // One notice follows, and only if the choice really changed, such as an unplugged port turning
  // the text to "".
  if (currentText() != chosen) emit currentTextChanged(currentText());
  ShowToolTip();
  WidenPopup();
}

void TPortComboBox::Describe() {
  // With no description source, no item is described.
  const QHash<QString, QString> descriptions = FDescriptions ? FDescriptions() : QHash<QString, QString>();
  bool described = false;
  for (int i = 0; i < count(); ++i) {
    const QString description = descriptions.value(itemText(i));
    if (description.isEmpty()) continue;
    described = true;
    setItemData(i, description, kDescriptionRole);
    setItemData(i, Labelled(itemText(i), description), Qt::AccessibleTextRole);
    setItemData(i, Labelled(itemText(i), description), Qt::ToolTipRole);
  }
  // Only a list with a described port draws its items anew; others keep the
  // style's own list.
  if (described && dynamic_cast<TDescribedPortDelegate*>(itemDelegate()) == nullptr) {
    // The delegate is owned by the box, and the dynamic_cast check installs it only once.
    setItemDelegate(new TDescribedPortDelegate(this));
  }
}

void TPortComboBox::WidenPopup() {
  int widest = 0;
  for (int i = 0; i < count(); ++i) {
    const QString shown = Labelled(itemText(i), itemData(i, kDescriptionRole).toString());
    widest = std::max(widest, view()->fontMetrics().horizontalAdvance(shown));
  }
  // kPopupPadding leaves room for the list's frame and scroll bar.
  view()->setMinimumWidth(widest + kPopupPadding);
}

void TPortComboBox::showPopup() {
  // The list is read again before it opens, so ports that came or went since the last drop-down
  // show up.
  Reload();
  QComboBox::showPopup();
}

void TPortComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The elided text replaces the full path only for drawing; currentText() keeps the whole path.
  option.currentText = ShownText();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace lcdpic::window
