// The operator's words for what happened to a port: why it did not open (the
// system's own words, then a hint where the system tells us enough), the
// rate a line really runs at, and a port that went away.
#pragma once

#include <QString>

#include "serial/open_report.h"

namespace lcdpic::window {

// "/dev/ttyS0: Permission denied (open)" and, on a line of its own, the hint.
QString OpenFailureReason(const serial::TOpenReport& report);

// For the status bar: the reason on one line.
QString OpenFailureStatus(const serial::TOpenReport& report);

// Empty when the line runs at the rate asked for.
QString RateInUseStatus(const serial::TOpenReport& report);

QString PortLostStatus(const QString& path);

}  // namespace lcdpic::window
