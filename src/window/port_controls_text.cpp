#include "window/port_controls_text.h"

#include <QStringList>

namespace lcdpic::window {
namespace {

QString Holders(const std::vector<platform::DeviceHolder>& holders) {
  QStringList names;
  for (const platform::DeviceHolder& holder : holders) {
    QString name = QStringLiteral("进程 %1").arg(holder.pid);
    if (!holder.name.empty()) name += QStringLiteral(" (%1)").arg(QString::fromStdString(holder.name));
    names << name;
  }
  return names.join(QStringLiteral("、"));
}

QString Hint(const serial::TOpenReport& report) {
  using serial::TOpenProblem;
  switch (report.Problem) {
    case TOpenProblem::kMissing:
      return QStringLiteral("没有这个端口：请检查适配器是否已插上、端口名是否正确。");
    case TOpenProblem::kNoPermission:
      if (report.Group.empty()) return {};
      return QStringLiteral("当前用户不在拥有该设备的用户组“%1”中，请加入该组后重新登录。")
          .arg(QString::fromStdString(report.Group));
    case TOpenProblem::kBusy:
      if (report.Holders.empty()) return QStringLiteral("端口正被其他程序占用。");
      return QStringLiteral("端口正被其他程序占用：%1。").arg(Holders(report.Holders));
    case TOpenProblem::kNotTerminal:
      return QStringLiteral("这不是串口设备。");
    case TOpenProblem::kSettings:
      return QStringLiteral("设备不接受串口参数设置。");
    case TOpenProblem::kAlreadyOpen:
      return QStringLiteral("端口已被打开!");
    case TOpenProblem::kNone:
    case TOpenProblem::kOther:
      break;
  }
  return {};
}

QString SystemWords(const serial::TOpenReport& report) {
  QString text = QString::fromStdString(report.Path);
  if (report.Error) {
    text += QStringLiteral(": %1 (%2)")
                .arg(QString::fromLocal8Bit(report.Error.text.c_str()),
                     QString::fromStdString(report.Error.call));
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
  if (report.RateInUse == report.RequestedRate) return {};
  return QStringLiteral("%1 不支持 %2 波特，实际使用 %3 波特")
      .arg(QString::fromStdString(report.Path))
      .arg(report.RequestedRate)
      .arg(report.RateInUse);
}

QString PortLostStatus(const QString& path) { return QStringLiteral("端口已断开: ") + path; }

}  // namespace lcdpic::window
