// What the window previews is what the board's panel gets: a picture of
// every kind, each previewed in its row and then sent by the window to the
// emulated board, arrives as the very colours the preview showed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QSpinBox>

#include "picture_kinds.h"
#include "serial/comm_device.h"
#include "window/image_box.h"
#include "window/send_controls.h"
#include "window_fixture.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::TBoardPort;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The RGB565 words, high byte first, of a preview's colours: a preview that
// shows the payload gives it back exactly.
std::vector<std::uint8_t> CutToRgb565(const QImage& preview) {
  const QImage rgb = preview.convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> words;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* p = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x, p += 3) {
      const unsigned word = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
      words.insert(words.end(), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    }
  }
  return words;
}

class PreviewedSend : public testing::TWindowTest {};

TEST_F(PreviewedSend, EveryKindReachesThePanelAsPreviewed) {
  board::TBoardOptions options;
  options.Panel = {kWidth, kHeight};
  TBoardPort board("kinds", options);
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ConnectTo(board);
  ui.SpeSendDelay->setValue(ui.SpeSendDelay->minimum());
  window.SendControls().FPauseMs = 0;

  const std::vector<lcdpic::testing::TPictureKindFile> kinds = lcdpic::testing::EveryPictureKind(kWidth, kHeight);
  QStringList paths;
  for (const auto& kind : kinds) paths << files.Write(kind.Name, kind.Bytes);
  Add(paths);
  ASSERT_EQ(list.RowCount(), static_cast<int>(kinds.size())) << Describe(dialogs.Messages.front());
  std::vector<QImage> previews;
  for (int row = 0; row < list.RowCount(); ++row) {
    list.SetFocusedRow(row);
    previews.push_back(ui.ImgPreview->Picture());
  }

  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  board.StopServing();
  for (int row = 0; row < list.RowCount(); ++row) {
    SCOPED_TRACE(kinds[static_cast<std::size_t>(row)].Name);
    EXPECT_FALSE(list.CellText(row, kColFileType).isEmpty()) << "every kind is named";
    const auto received = board.Board().Picture(Number(row));
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->Payload == CutToRgb565(previews[static_cast<std::size_t>(row)]))
        << "the panel got another picture than the preview showed";
  }
}

}  // namespace
}  // namespace lcdpic::window
