/*
 * Keeps one download run's counts and timing for the status bar. Start resets everything and
 * stores the planned pictures with the pause between them. PictureStarting and Progress follow the
 * picture being sent, and one outcome call ends it. ProgressText estimates the time left from the
 * measured rate, and SummaryText totals the run.
 */
#include "window/run_status.h"

#include <algorithm>
#include <cmath>

namespace lcdpic::window {

QString DurationText(double seconds) {
  // Seconds are rounded up and negatives become 0. For example, 61.2 gives "1:02" and 3725 gives
  // "1:02:05"; minutes get two digits only when hours are shown.
  const auto whole = static_cast<long long>(std::ceil(std::max(0.0, seconds)));
  const long long hours = whole / 3600;
  const long long minutes = whole / 60 % 60;
  const long long secs = whole % 60;
  const QString tail = QStringLiteral("%1:%2").arg(minutes, hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                           .arg(secs, 2, 10, QLatin1Char('0'));
  return hours > 0 ? QStringLiteral("%1:").arg(hours) + tail : tail;
}

void TRunStatus::Start(std::vector<TPlanned> planned, double pauseSeconds, TClock::time_point now) {
  *this = TRunStatus();
  FPlanned = std::move(planned);
  FPauseSeconds = pauseSeconds;
  FStart = now;
}

void TRunStatus::PictureStarting(int row) {
  FRow = row;
  FInHand = true;
  FSent = 0;
}

void TRunStatus::Progress(std::int64_t sent, double bytesPerSecond) {
  FSent = sent;
  // A rate of zero or less keeps the last one measured.
  if (bytesPerSecond > 0) FRate = bytesPerSecond;
}

void TRunStatus::PictureDone() {
  // An outcome with no picture in hand counts nothing, so each started picture is counted once.
  if (!FInHand) return;
  FInHand = false;
  ++FDone;
}

void TRunStatus::PictureFailed() {
  if (!FInHand) return;
  FInHand = false;
  ++FFailed;
}

void TRunStatus::PictureStopped() {
  if (!FInHand) return;
  FInHand = false;
  ++FStopped;
}

// A refusal counts as a failure whether or not a picture is in hand, and leaves FInHand unchanged.
void TRunStatus::PictureRefused() { ++FFailed; }

int TRunStatus::Ordinal() const {
  for (std::size_t i = 0; i < FPlanned.size(); ++i) {
    if (FPlanned[i].Row == FRow) return static_cast<int>(i) + 1;
  }
  // 0 means the row is not planned or no picture has started, and ProgressText then gives no
  // estimate.
  return 0;
}

QString TRunStatus::ProgressText() const {
  const int ordinal = Ordinal();
  QString text = QStringLiteral("正在发送第 %1/%2 张图片").arg(ordinal).arg(FPlanned.size());
  if (FRate <= 0 || ordinal == 0) return text;
  // What is left of this picture and every later one, on the line at the
  // rate measured, and the pause after each.
  std::int64_t bytesLeft = std::max<std::int64_t>(0, FPlanned[std::size_t(ordinal - 1)].Bytes - FSent);
  for (std::size_t i = std::size_t(ordinal); i < FPlanned.size(); ++i) bytesLeft += FPlanned[i].Bytes;
  const double picturesLeft = static_cast<double>(FPlanned.size()) - ordinal + 1;
  const double seconds = static_cast<double>(bytesLeft) / FRate + picturesLeft * FPauseSeconds;
  return text + QStringLiteral("，剩余约 ") + DurationText(seconds);
}

QString TRunStatus::SummaryText(TClock::time_point now) const {
  const double seconds = std::chrono::duration<double>(now - FStart).count();
  return QStringLiteral("发送结束：成功 %1 张，失败 %2 张，停止 %3 张，用时 %4")
      .arg(FDone)
      .arg(FFailed)
      .arg(FStopped)
      .arg(DurationText(seconds));
}

}  // namespace lcdpic::window
