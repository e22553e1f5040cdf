/*
 * Builds the operator's texts from an open report. SystemWords gives the path with the system's
 * cause and the failing call, and Hint adds the window-language hint when there is one. The dialog
 * reason puts the hint on its own line, and the status text puts it after a space.
 */
#include "window/port_controls_text.h"

#include "serial/open_hint.h"

namespace lcdpic::window {
namespace {

QString Hint(const serial::TOpenReport& report) {
  return QString::fromStdString(serial::OpenFailureHint(report, serial::THintLanguage::Window));
}

QString SystemWords(const serial::TOpenReport& report) {
  QString text = QString::fromStdString(report.Path);
  if (report.Status.Cause) {
    // The cause text is read as local 8-bit, the encoding of system error messages.
    text += QStringLiteral(": %1 (%2)")
                .arg(QString::fromLocal8Bit(report.Status.Cause.text.c_str()),
                     QString::fromStdString(report.Status.Cause.call));
  }
  return text;
}

}  // namespace

QString OpenFailureReason(const serial::TOpenReport& report) {
  const QString hint = Hint(report);
  return hint.isEmpty() ? SystemWords(report) : SystemWords(report) + u'\n' + hint;
}

QString OpenFailureStatus(const serial::TOpenReport& report) {
  const QString hint = Hint(report);
  QString text = QStringLiteral("打开端口失败: ") + SystemWords(report);
  return hint.isEmpty() ? text : text + u' ' + hint;
}

QString RateInUseStatus(const serial::TOpenReport& report) {
  // Equal rates give an empty string, meaning there is nothing to report.
  if (report.RateInUse == report.RequestedRate) return {};
  return QStringLiteral("%1 不支持 %2 波特，实际使用 %3 波特")
      .arg(QString::fromStdString(report.Path))
      .arg(report.RequestedRate)
      .arg(report.RateInUse);
}

QString PortLostStatus(const QString& path) { return QStringLiteral("端口已断开: ") + path; }

}  // namespace lcdpic::window
