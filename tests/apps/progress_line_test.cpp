// The progress line is redrawn in place, which works only while it stays in
// one row: whatever the width and the name, it fills exactly the row but
// its last column, and gives way bar first, then the name's start.
#include <gtest/gtest.h>

#include <string>

#include "progress_line.h"

namespace lcdpic::cli {
namespace {

const TProgressLine kHalfWay{50, 76800, 153600, "98.5 kB/s", 1, "001 gradient.bmp"};

TEST(ProgressLine, FillsTheRowButItsLastColumnWhateverTheWidth) {
  const std::string chinese = "001 用户/图片/开机画面第二版.bmp";
  const struct {
    const char* Case;
    int Columns;
    std::string Name;
    std::string Shown;  // the line without its carriage return and padding
  } cases[] = {
      {"wide: the full bar", 120, kHalfWay.Name,
       "[###############...............]  50% 76800/153600 B 98.5 kB/s    1 s left  001 gradient.bmp"},
      {"80 columns: a shorter bar", 80, kHalfWay.Name,
       "[########.........]  50% 76800/153600 B 98.5 kB/s    1 s left  001 gradient.bmp"},
      {"narrow: no bar", 60, kHalfWay.Name, " 50% 76800/153600 B 98.5 kB/s    1 s left  001 gradient.bmp"},
      {"narrower: the name's start goes", 55, kHalfWay.Name, " 50% 76800/153600 B 98.5 kB/s    1 s left  ...ient.bmp"},
      {"Chinese takes two columns each", 80, chinese,
       " 50% 76800/153600 B 98.5 kB/s    1 s left  001 用户/图片/开机画面第二版.bmp"},
      {"a Chinese name cut whole characters", 70, chinese, " 50% 76800/153600 B 98.5 kB/s    1 s left  ...图片/开机画面第二版.bmp"},
      {"too narrow for the figures", 20, kHalfWay.Name, " 50% 76800/153600 B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TProgressLine progress = kHalfWay;
    progress.Name = c.Name;
    const std::string line = FitProgressLine(progress, c.Columns);
    ASSERT_EQ(line.front(), '\r');
    EXPECT_EQ(DisplayColumns(line.substr(1)), c.Columns - 1);
    const std::size_t end = line.find_last_not_of(' ');
    EXPECT_EQ(line.substr(1, end), c.Shown);
  }
}

TEST(ProgressLine, TheBarFillsWithThePercentage) {
  for (const int percent : {0, 50, 100}) {
    TProgressLine progress = kHalfWay;
    progress.Percent = percent;
    const std::string line = FitProgressLine(progress, 200);
    const std::string bar = line.substr(2, line.find(']') - 2);
    ASSERT_EQ(bar.size(), 30u);
    EXPECT_EQ(bar.find('.'), percent == 100 ? std::string::npos : static_cast<std::size_t>(percent * 30 / 100))
        << line;
  }
}

}  // namespace
}  // namespace lcdpic::cli
