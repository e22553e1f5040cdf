// What the operator chose in the 参数设置 group, as values: the panel and
// the baud rate. The combo boxes only show these; every part of the window
// that needs the panel or the rate asks the model, so a box's text (which
// a translation or a style may change) is never read back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "protocol/lcd_size.h"
#include "serial/line_profile.h"

class QComboBox;

namespace lcdpic::window {

// The rates offered, in the box's order.
inline constexpr std::array<std::int32_t, 5> kBaudRates = {115200, 128000, 256000, 512000, 921600};

class TWindowModel {
 public:
  // None until the operator (or the remembered settings) chose a panel.
  const std::optional<protocol::TLcdSizeCode>& Panel() const { return FPanel; }
  std::optional<protocol::TLcdSize> PanelSize() const;
  void SetPanel(const protocol::TLcdSizeCode& panel) { FPanel = panel; }

  std::int32_t BaudRate() const { return FBaudRate; }
  void SetBaudRate(std::int32_t baudRate) { FBaudRate = baudRate; }

 private:
  std::optional<protocol::TLcdSizeCode> FPanel;
  std::int32_t FBaudRate = serial::kDefaultBaudRate;
};

// The boxes hold each item's value beside its text: the panel's resolution
// code (the link test's), the baud rate itself.
void FillLcdSizeBox(QComboBox& box);
void FillBaudRateBox(QComboBox& box);

// The value the box's chosen item stands for; none when nothing is chosen.
std::optional<protocol::TLcdSizeCode> ChosenPanel(const QComboBox& box);
std::optional<std::int32_t> ChosenBaudRate(const QComboBox& box);

// Chooses the item of that value, from code; nothing when no item has it.
void ShowPanel(QComboBox& box, const protocol::TLcdSize& panel);
void ShowBaudRate(QComboBox& box, std::int32_t baudRate);

// The panel the window calls by its item text ("800 X 480"), as the
// settings file keeps it; none for any other text.
std::optional<protocol::TLcdSizeCode> PanelOfWindowText(const QString& text);

}  // namespace lcdpic::window
