/*
 * Builds the "Faults" group box, whose checkboxes and spin boxes edit a TBoardOptions and a pace
 * baud rate. Every control is connected to Changed, which rebuilds the full options from the
 * widgets and hands them to OnChange when one is set. Options starts from the options the
 * constructor was given, so fields the box does not show keep their values.
 */
#include "panel/fault_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <limits>

#include "protocol/constants.h"

namespace lcdpic::panel {

namespace p = lcdpic::protocol;

TFaultControls::TFaultControls(const board::TBoardOptions& options, int paceBaud, QWidget* parent)
    : QGroupBox(QStringLiteral("Faults"), parent), FBase(options) {
  setAccessibleName(title());
  auto* form = new QFormLayout(this);
  Silent = AddCheck(QStringLiteral("Silent: never reply"), options.Silent);
  WrongEcho = AddCheck(QStringLiteral("Wrong echo"), options.WrongEcho);
  Garbage = AddCheck(QStringLiteral("Stray bytes before replies"), options.Garbage);

  AckByte = new QComboBox(this);
  // Each item shows its byte in hex, for example "0x4d", and stores the byte itself as its data,
  // which Options reads back.
  for (const std::uint8_t byte : {p::kAck77, p::kAck88, p::kAck99}) {
    AckByte->addItem(QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0')), byte);
  }
  AckByte->setCurrentIndex(AckByte->findData(options.AckByte));
  AckByte->setAccessibleName(QStringLiteral("Ack byte"));
  form->addRow(AckByte->accessibleName(), AckByte);
  connect(AckByte, &QComboBox::currentIndexChanged, this, [this] { Changed(); });

  AckDelayMs = AddSpin(QStringLiteral("Ack delay (ms)"), 0, 60000, options.AckDelayMs);
  // The special-value text is shown at the spin box's minimum, so 0 reads "none".
  DropAck = AddSpin(QStringLiteral("Drop ack number"), 0, std::numeric_limits<int>::max(), options.DropAck,
                    QStringLiteral("none"));
  // A negative value is shown as -1, the spin box's "never". A value larger than an int can hold
  // is clamped to the int maximum.
  const int hangup = options.HangupAfter < 0 ? -1
                                             : static_cast<int>(std::min<std::int64_t>(
                                                   options.HangupAfter, std::numeric_limits<int>::max()));
  HangupAfter = AddSpin(QStringLiteral("Hang up after (payload bytes)"), -1, std::numeric_limits<int>::max(),
                        hangup, QStringLiteral("never"));
  // At 0 the box reads "off".
  PaceBaudBox = AddSpin(QStringLiteral("Pace (baud)"), 0, 4000000, paceBaud, QStringLiteral("off"));

  // AddCheck adds no row of its own, so the three checkboxes go below the spin boxes.
  for (auto* check : {Silent, WrongEcho, Garbage}) form->addRow(check);
}

QCheckBox* TFaultControls::AddCheck(const QString& caption, bool checked) {
  auto* check = new QCheckBox(caption, this);
  check->setAccessibleName(caption);
  check->setChecked(checked);
  connect(check, &QCheckBox::toggled, this, [this] { Changed(); });
  return check;
}

QSpinBox* TFaultControls::AddSpin(const QString& caption, int minimum, int maximum, int value,
                                  const QString& special) {
  auto* spin = new QSpinBox(this);
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  spin->setSpecialValueText(special);
  spin->setAccessibleName(caption);
  // layout() is the QFormLayout set up at the start of the constructor, so AddSpin can only be
  // called after it exists.
  static_cast<QFormLayout*>(layout())->addRow(caption, spin);
  connect(spin, &QSpinBox::valueChanged, this, [this] { Changed(); });
  return spin;
}

board::TBoardOptions TFaultControls::Options() const {
  board::TBoardOptions options = FBase;
  options.Silent = Silent->isChecked();
  options.WrongEcho = WrongEcho->isChecked();
  options.Garbage = Garbage->isChecked();
  options.AckByte = static_cast<std::uint8_t>(AckByte->currentData().toUInt());
  options.AckDelayMs = AckDelayMs->value();
  options.DropAck = DropAck->value();
  // The spin box's -1, shown as "never", goes back into HangupAfter unchanged.
  options.HangupAfter = HangupAfter->value();
  return options;
}

int TFaultControls::PaceBaud() const { return PaceBaudBox->value(); }

void TFaultControls::Changed() {
  // No handler may be set, in which case a change is simply ignored.
  if (OnChange) OnChange(Options(), PaceBaud());
}

}  // namespace lcdpic::panel
