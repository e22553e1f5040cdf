// The fault modes of `lcdpic-board`'s command line as controls, so a person
// can make the board misbehave while the tool talks to it. Every change
// gives the whole set at once.
#pragma once

#include <QGroupBox>
#include <functional>

#include "board/board.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace lcdpic::panel {

class TFaultControls : public QGroupBox {
  Q_OBJECT

 public:
  TFaultControls(const board::TBoardOptions& options, int paceBaud, QWidget* parent = nullptr);

  board::TBoardOptions Options() const;
  int PaceBaud() const;

  // Called with the new options and pacing after each change.
  std::function<void(const board::TBoardOptions&, int paceBaud)> OnChange;

  QCheckBox* Silent = nullptr;
  QCheckBox* WrongEcho = nullptr;
  QCheckBox* Garbage = nullptr;
  QComboBox* AckByte = nullptr;
  QSpinBox* AckDelayMs = nullptr;
  QSpinBox* DropAck = nullptr;
  QSpinBox* HangupAfter = nullptr;
  QSpinBox* PaceBaudBox = nullptr;

 private:
  QCheckBox* AddCheck(const QString& caption, bool checked);
  QSpinBox* AddSpin(const QString& caption, int minimum, int maximum, int value, const QString& special = {});
  void Changed();

  board::TBoardOptions FBase;  // what the controls do not set (the panel, the seed)
};

}  // namespace lcdpic::panel
