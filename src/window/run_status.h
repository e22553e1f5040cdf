// What the status bar says about a download run as a whole: which picture
// of how many is going out and the time left for the whole run while it
// lasts, and at its end how many pictures went out, failed or were stopped
// and how long it took.
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

namespace lcdpic::window {

class TRunStatus {
 public:
  using TClock = std::chrono::steady_clock;

  // The picture rows the run will send, in order, with their payload sizes;
  // `pauseSeconds` follows each picture.
  struct TPlanned {
    int Row;
    std::int64_t Bytes;
  };
  void Start(std::vector<TPlanned> planned, double pauseSeconds, TClock::time_point now);

  void PictureStarting(int row);
  // Bytes of the picture in hand out so far, at the rate measured for it.
  void Progress(std::int64_t sent, double bytesPerSecond);
  void PictureDone();
  void PictureFailed();
  void PictureStopped();
  // A planned picture that never went out: its file could not be loaded as
  // the panel takes it when its turn came. Counts as failed.
  void PictureRefused();
  // The row whose picture is in hand and has not ended yet; -1 when none.
  int RowInHand() const { return FInHand ? FRow : -1; }

  // "正在发送第 2/5 张图片，剩余约 0:12" (the time once a rate is known).
  QString ProgressText() const;
  // "发送结束：成功 3 张，失败 1 张，停止 0 张，用时 0:25".
  QString SummaryText(TClock::time_point now) const;
  int Done() const { return FDone; }

 private:
  int Ordinal() const;  // 1-based place of the row in hand among the planned ones

  std::vector<TPlanned> FPlanned;
  double FPauseSeconds = 0;
  TClock::time_point FStart{};
  int FRow = -1;
  bool FInHand = false;
  std::int64_t FSent = 0;
  double FRate = 0;
  int FDone = 0;
  int FFailed = 0;
  int FStopped = 0;
};

// Minutes and seconds, "1:05"; hours when there are some, "1:02:03".
QString DurationText(double seconds);

}  // namespace lcdpic::window
