/*
 * Turns a protocol failure into one line for the window. KindWords picks the phrase for the
 * failure's kind and fills in the counts, time limit or byte it carries. CauseWords appends the
 * system's description of the OS error behind it. LostPortStatus joins the same cause text to the
 * status line for a lost port.
 */
#include "window/failure_text.h"

#include "platform/status.h"
#include "window/port_controls_text.h"

namespace lcdpic::window {
namespace {

using protocol::TFailureKind;

QString SentOfTotal(const protocol::TFailure& failure) {
  return QStringLiteral("已发送 %1/%2 字节").arg(failure.Sent).arg(failure.Total);
}

QString KindWords(const protocol::TFailure& failure) {
  switch (failure.Kind) {
    case TFailureKind::None:
      return {};
    case TFailureKind::NotOpen:
      return QStringLiteral("端口无法打开");
    case TFailureKind::NoPicture:
      return QStringLiteral("没有可发送的图片");
    case TFailureKind::NoAck:
      // With LimitMs 500, Sent 128 and Total 4096, the text carries 500 and "128/4096".
      return QStringLiteral("下载板 %1 毫秒内没有应答（%2）").arg(failure.LimitMs).arg(SentOfTotal(failure));
    case TFailureKind::StrayByte:
      return QStringLiteral("下载板没有应答，却送回了字节 0x%1")
          .arg(QString::number(failure.Byte, 16).toUpper().rightJustified(2, u'0'));
    case TFailureKind::ExtraAck:
      return QStringLiteral("下载板的应答多于已发的数据包（%1）").arg(SentOfTotal(failure));
    case TFailureKind::PortLost:
      return QStringLiteral("端口已断开");
    case TFailureKind::LineStalled:
      return QStringLiteral("串口线路阻塞，%1 毫秒内没有发出任何数据").arg(failure.LimitMs);
    case TFailureKind::NotLeft:
      return QStringLiteral("串口还有 %1 字节在 %2 毫秒内没有发出").arg(failure.Unsent).arg(failure.LimitMs);
    case TFailureKind::NoEcho:
      return QStringLiteral("下载板 %1 毫秒内没有回应").arg(failure.LimitMs);
    case TFailureKind::WrongEcho:
      // Unlike StrayByte, both codes are printed here in decimal.
      return QStringLiteral("下载板回送的代码是 %1，应为 %2").arg(failure.Byte).arg(failure.Expected);
    case TFailureKind::Stopped:
      return QStringLiteral("已停止");
  }
  return {};
}

}  // namespace

QString CauseWords(const platform::OsError& cause) {
  // The system text arrives as a std::string and is read as local 8-bit text.
  return QString::fromLocal8Bit(platform::Describe({}, cause).c_str());
}

QString FailureReason(const protocol::TFailure& failure) {
  // None gives an empty reason, without a cause appended.
  if (failure.Kind == TFailureKind::None) return {};
  return KindWords(failure) + CauseWords(failure.Cause);
}

QString LostPortStatus(const QString& path, const platform::OsError& cause) {
  return PortLostStatus(path) + CauseWords(cause);
}

}  // namespace lcdpic::window
