// The numbering and panel rules the window and the command line share.
#include "download/picture_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace lcdpic::download {
namespace {

// The cases pin the rule to the largest number plus one, held within 1 to 255: an empty list or
// {0, -5} gives 1, {3, 7, 5} gives 8, and both {255} and {9, 300} give 255.
TEST(PictureRules, NextNumberIsOneAboveTheLargestAndStopsAt255) {
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> Numbers;
    std::int32_t Next;
  };
  const TCase cases[] = {
      {"empty list", {}, 1},
      {"in any order", {3, 7, 5}, 8},
      {"repeated numbers", {4, 4}, 5},
      {"just below the top", {1, 254}, 255},
      {"at the top", {255}, 255},
      {"above the top, as a list file may hold", {9, 300}, 255},
      {"zero and negative read from cells", {0, -5}, 1},
  };
  for (const TCase& c : cases) EXPECT_EQ(NextPictureNumber(c.Numbers), c.Next) << c.Name;
}

// Both edges are checked from each side: 1 and 255 are taken, while 0 and 256 are refused.
TEST(PictureRules, TheBoardTakesNumbersOneTo255) {
  for (std::int32_t number : {1, 128, 255}) EXPECT_TRUE(IsPictureNumber(number)) << number;
  for (std::int32_t number : {-1, 0, 256, 65536}) EXPECT_FALSE(IsPictureNumber(number)) << number;
}

// Without fit options the sizes must match exactly, so a swapped 272 X 480 fails; a 90 degree turn
// swaps it first, and Contain fits any size.
TEST(PictureRules, APictureFitsOnlyThePanelOfItsOwnSizeUnlessFitted) {
  const auto panel = PanelOfItemText("480 X 272");
  ASSERT_EQ(panel, (protocol::TLcdSize{480, 272}));
  EXPECT_TRUE(FitsPanel({480, 272}, panel));
  EXPECT_FALSE(FitsPanel({272, 480}, panel));
  EXPECT_FALSE(FitsPanel({480, 273}, panel));
  // Nothing chosen: nothing fits.
  EXPECT_FALSE(FitsPanel({480, 272}, std::nullopt));
  // The command line's fits make any picture the panel's; a turn counts first.
  pictures::TFitOptions contain;
  contain.Fit = pictures::TFitMode::Contain;
  EXPECT_TRUE(FitsPanel({1000, 10}, panel, contain));
  pictures::TFitOptions turned;
  turned.Rotate = 90;
  EXPECT_TRUE(FitsPanel({272, 480}, panel, turned));
}

// A well-formed text is still refused when its size is not one of the window's items, as 321 X 240
// shows.
TEST(PictureRules, OnlyTheWindowsItemTextsNameAPanel) {
  EXPECT_EQ(PanelOfItemText("320 X 240"), (protocol::TLcdSize{320, 240}));
  EXPECT_EQ(PanelOfItemText("800 X 600"), (protocol::TLcdSize{800, 600}));
  for (const char* text : {"", "320x240", "320 x 240", "321 X 240", " 320 X 240"}) {
    EXPECT_EQ(PanelOfItemText(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace lcdpic::download
