// The preview box places its picture centred; with stretching on, scaled to
// fit the box with the picture's aspect ratio kept.
#include <gtest/gtest.h>

#include "window/image_box.h"

namespace lcdpic::window {
namespace {

TEST(ImageBox, CentresAndScalesWithTheAspectRatioKept) {
  struct TCase {
    const char* Name;
    QSize Picture;
    bool Stretch;
    QRect Expected;  // in a box of 200 x 100
  };
  const TCase cases[] = {
      {"SmallAtNaturalSize", {100, 50}, false, {50, 25, 100, 50}},
      {"WideScaledToWidth", {400, 100}, true, {0, 25, 200, 50}},
      {"TallScaledToHeight", {100, 400}, true, {87, 0, 25, 100}},
      {"LargeUnstretchedOverflowsCentred", {400, 200}, false, {-100, -50, 400, 200}},
  };
  TImageBox box;
  box.resize(200, 100);
  EXPECT_TRUE(box.PictureRect().isNull()) << "no picture yet";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QImage picture(c.Picture, QImage::Format_RGB32);
    picture.fill(Qt::red);
    box.SetPicture(picture);
    box.SetStretch(c.Stretch);
    EXPECT_EQ(box.PictureRect(), c.Expected);
  }
}

}  // namespace
}  // namespace lcdpic::window
