/*
 * Turns the panel and baud-rate boxes into values and back. Each item carries its value, the
 * panel's code or the rate itself. Reads match that value against the known tables, and choosing
 * an item searches by value. Text is compared only for a remembered panel text.
 */
#include "window/window_model.h"

#include <QComboBox>
#include <QString>

namespace lcdpic::window {

std::optional<protocol::TLcdSize> TWindowModel::PanelSize() const {
  if (!FPanel) return std::nullopt;
  return FPanel->Size;
}

void FillLcdSizeBox(QComboBox& box) {
  // The data is the code stored as int; ChosenPanel and ShowPanel match against that same int
  // form.
  for (const protocol::TLcdSizeCode& panel : protocol::kLcdSizes) {
    box.addItem(QString::fromStdString(protocol::WindowSizeText(panel.Size)), int(panel.Code));
  }
}

void FillBaudRateBox(QComboBox& box) {
  for (const std::int32_t rate : kBaudRates) box.addItem(QString::number(rate), rate);
}

std::optional<protocol::TLcdSizeCode> ChosenPanel(const QComboBox& box) {
  // An index of -1 means an empty box or no choice; a code that no known panel has also gives
  // none.
  if (box.currentIndex() < 0) return std::nullopt;
  const int code = box.currentData().toInt();
  for (const protocol::TLcdSizeCode& panel : protocol::kLcdSizes) {
    if (panel.Code == code) return panel;
  }
  return std::nullopt;
}

std::optional<std::int32_t> ChosenBaudRate(const QComboBox& box) {
  if (box.currentIndex() < 0) return std::nullopt;
  return box.currentData().toInt();
}

void ShowPanel(QComboBox& box, const protocol::TLcdSize& panel) {
  for (const protocol::TLcdSizeCode& known : protocol::kLcdSizes) {
    if (known.Size != panel) continue;
    // The lookup uses int(known.Code), the type FillLcdSizeBox stored, so the data matches.
    const int item = box.findData(int(known.Code));
    if (item >= 0) box.setCurrentIndex(item);
  }
}

void ShowBaudRate(QComboBox& box, std::int32_t baudRate) {
  const int item = box.findData(baudRate);
  if (item >= 0) box.setCurrentIndex(item);
}

std::optional<protocol::TLcdSizeCode> PanelOfWindowText(const QString& text) {
  for (const protocol::TLcdSizeCode& panel : protocol::kLcdSizes) {
    if (QString::fromStdString(protocol::WindowSizeText(panel.Size)) == text) return panel;
  }
  return std::nullopt;
}

}  // namespace lcdpic::window
