// What the board gets from the window is the file as it is when its turn
// comes, shown in the preview as it goes (that every picture kind arrives
// as the preview shows it is preview_send_test.cpp's): a file edited, deleted or resized after it was added
// is sent as it is then or fails its row with the reason, and the run goes
// on. Rows sent are marked 已发送 and unticked, so F5 after a stop sends the
// rest (Ctrl+Z ticks them again). The link test gates sending again after
// the port was closed, and closing during a run lets the picture in hand
// arrive whole by default.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "window_fixture.h"
#include "pictures/file_info.h"
#include "serial/comm_device.h"
#include "window/action_button.h"
#include "window/file_node.h"
#include "window/image_box.h"
#include "window/send_controls.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::TBoardPort;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

board::TBoardOptions BoardOf320() {
  board::TBoardOptions options;
  options.Panel = {kWidth, kHeight};
  return options;
}

// Pixel (x, y) of the pictures made here: every channel sweeps its range,
// so a wrong byte order or channel shows at once.
std::array<std::uint8_t, 3> Colour(int x, int y) {
  return {std::uint8_t(x * 255 / (kWidth - 1)), std::uint8_t(y * 255 / (kHeight - 1)),
          std::uint8_t((x + y) * 255 / (kWidth + kHeight - 2))};
}

std::vector<std::uint8_t> Bmp(int bits) {
  lcdpic::testing::TBmpLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  layout.BitsPerPixel = bits;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      const auto [r, g, b] = Colour(x, y);
      if (bits == 16) {
        const auto word = std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        row.insert(row.end(), {std::uint8_t(word & 0xFF), std::uint8_t(word >> 8)});
      } else {
        row.insert(row.end(), {b, g, r});
        if (bits == 32) row.push_back(0);
      }
    }
    layout.Rows.push_back(std::move(row));
  }
  if (bits == 16) {
    layout.Compression = 3;  // bit fields
    layout.Masks = {0xF800, 0x07E0, 0x001F};
  }
  return lcdpic::testing::BuildBmp(layout);
}

class SendAtTurn : public testing::TWindowTest {
 protected:
  void Connect(TBoardPort& board) {
    ChooseLcdSize(QStringLiteral("320 X 240"));
    ConnectTo(board);
    ui.SpeSendDelay->setValue(ui.SpeSendDelay->minimum());
    window.SendControls().FPauseMs = 50;
  }

  QString Solid(const std::string& name, std::uint8_t red) const {
    return files.SolidBmp24(name, kWidth, kHeight, red, 100, 50);
  }

  bool Ticked(int row) const { return list.Ticked(row); }
  TProgressOutcome Outcome(int row) const { return list.Model().ProgressOutcome(row); }
  QString Reason(int row) const { return list.Model().ProgressOutcomeReason(row); }
  std::vector<std::uint8_t> PayloadOf(const QString& path) const {
    return pictures::CreateFileInfo(PathBytes(path))->FPayload;
  }
};

// Between add and send: one file edited (now a 32-bit BMP: another kind
// and size), one deleted, one resized, one left alone. The edited one goes
// out as it is now and its row follows it; the deleted and resized ones
// fail their rows with the reason; the run goes on past them.
TEST_F(SendAtTurn, FilesChangedSinceTheyWereAddedGoAsTheyAreOrFailTheirRow) {
  TBoardPort board("changed", BoardOf320());
  Connect(board);
  const QStringList paths{Solid("edited.bmp", 10), Solid("deleted.bmp", 20), Solid("resized.bmp", 30),
                          Solid("kept.bmp", 40)};
  Add(paths);
  ASSERT_EQ(list.RowCount(), 4);
  const QString keptSize = list.CellText(0, kColFileSize);
  files.Write("edited.bmp", Bmp(32));
  ASSERT_TRUE(QFile::remove(paths[1]));
  files.SolidBmp24("resized.bmp", 640, 480, 30, 100, 50);
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());

  EXPECT_EQ(Outcome(0), TProgressOutcome::Sent);
  EXPECT_EQ(list.CellText(0, kColFileType), QStringLiteral("32位BMP"));
  EXPECT_NE(list.CellText(0, kColFileSize), keptSize);
  EXPECT_EQ(list.CellText(0, kColFileSize), QStringLiteral("300K"));

  EXPECT_EQ(Outcome(1), TProgressOutcome::Failed);
  EXPECT_TRUE(Reason(1).startsWith(QStringLiteral("发送时无法读取文件：Cannot open file"))) << Reason(1).toStdString();
  EXPECT_TRUE(Reason(1).contains(QStringLiteral("No such file or directory"))) << "the system's reason";
  EXPECT_TRUE(Ticked(1)) << "a failed row stays for the next run";

  EXPECT_EQ(Outcome(2), TProgressOutcome::Failed);
  EXPECT_EQ(Reason(2), QStringLiteral("图片大小已变为 640 X 480，与所选液晶分辨率 320 X 240 不一致，未发送"));
  EXPECT_EQ(list.CellText(2, kColPixelSize), QStringLiteral("640 X 480")) << "the row shows the file as it is";
  EXPECT_FALSE(list.Model().CellWarning(2, kColPixelSize).isEmpty());

  EXPECT_EQ(Outcome(3), TProgressOutcome::Sent);
  EXPECT_TRUE(ui.PanInfo->text().startsWith(QStringLiteral("发送结束：成功 2 张，失败 2 张，停止 0 张")))
      << ui.PanInfo->text().toStdString();

  board.StopServing();
  const auto received = board.Board().Pictures();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received.at(1).Payload, PayloadOf(paths[0])) << "the edited file as it is now";
  EXPECT_EQ(received.at(4).Payload, PayloadOf(paths[3]));
}

// Stopped in the second of three pictures, a second F5 sends the two left;
// undo ticks again what each run sent, the last run's rows first.
TEST_F(SendAtTurn, F5AfterAStopSendsTheRestAndUndoTicksTheSentRowsAgain) {
  // The board gives up the stopped picture soon, so the next run's header
  // is not taken for the rest of its payload.
  board::TBoardOptions options = BoardOf320();
  options.StallMs = 100;
  TBoardPort board("rest", options);
  Connect(board);
  Add({Solid("a.bmp", 10), Solid("b.bmp", 20), Solid("c.bmp", 30)});
  bool stopped = false;
  QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &window, [&](const QModelIndex& from) {
    if (stopped || from.row() != 1 || from.column() != kColProgress) return;
    if (list.Percent(1) == 0) return;
    stopped = true;
    QTimer::singleShot(0, &window, [&] { ui.ActSendStop->trigger(); });
  });
  ui.ActSendFile->trigger();
  Settle(window);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(Outcome(0), TProgressOutcome::Sent);
  EXPECT_FALSE(Ticked(0));
  EXPECT_EQ(Outcome(1), TProgressOutcome::Stopped);
  EXPECT_TRUE(Ticked(1));
  EXPECT_TRUE(Ticked(2));
  EXPECT_TRUE(ui.PanInfo->text().endsWith(QStringLiteral("；已发送 1 张，剩余 2 张，按 F5 发送剩余图片")))
      << ui.PanInfo->text().toStdString();

  QTest::qWait(1500);
  // Should a loaded machine keep the board from giving the stopped picture
  // up in time, its header goes unanswered: the operator sends it again.
  dialogs.Answers.push_back(TMsgAnswer::Ok);
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(ui.PanInfo->text().startsWith(QStringLiteral("发送结束：成功 2 张，失败 0 张，停止 0 张")))
      << ui.PanInfo->text().toStdString();
  EXPECT_FALSE(ui.PanInfo->text().contains(QStringLiteral("剩余"))) << "nothing is left";
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(Outcome(row), TProgressOutcome::Sent) << row << ": the first run's row still says so";
    EXPECT_FALSE(Ticked(row)) << row;
  }

  ASSERT_TRUE(ui.ActUndo->isEnabled());
  ui.ActUndo->trigger();
  EXPECT_FALSE(Ticked(0));
  EXPECT_TRUE(Ticked(1));
  EXPECT_TRUE(Ticked(2));
  ui.ActUndo->trigger();
  EXPECT_TRUE(Ticked(0));
  EXPECT_FALSE(ui.ActUndo->isEnabled());

  board.StopServing();
  EXPECT_EQ(board.Board().PictureNumbers(), (std::vector<int>{1, 2, 3}));
}

// Behind a closed port the board may have been replaced: F5 asks for a new
// link test first.
TEST_F(SendAtTurn, AClosedAndReopenedPortNeedsANewLinkTestBeforeSending) {
  TBoardPort board("gate", BoardOf320());
  Connect(board);
  Add({Solid("a.bmp", 10)});
  ui.ActComClose->trigger();
  ui.ActComOpen->trigger();
  Settle(window);
  ASSERT_TRUE(window.State() & sfPortOpen);
  ui.ActSendFile->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("端口还未通信测试，不能发送文件!"));
  EXPECT_TRUE(Ticked(0));
  EXPECT_EQ(Outcome(0), TProgressOutcome::None) << "nothing was sent";
}

// Closing during a run and answering with Enter's default lets the picture
// in hand arrive whole, sends no further one, and closes the window.
TEST_F(SendAtTurn, ClosingDuringARunByDefaultFinishesThePictureThenCloses) {
  TBoardPort board("closing", BoardOf320());
  Connect(board);
  const QStringList paths{Solid("a.bmp", 10), Solid("b.bmp", 20)};
  Add(paths);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bool asked = false;
  QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &window, [&](const QModelIndex& from) {
    if (asked || from.row() != 0 || list.Percent(0) == 0) return;
    asked = true;
    QTimer::singleShot(0, &window, [&] {
      dialogs.Answers.push_back(TMsgAnswer::Yes);  // the default: finish this picture, then close
      dialogs.Answers.push_back(TMsgAnswer::No);   // then: don't save the list
      window.close();
    });
  });
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
  ASSERT_GE(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(question.YesCaption, QStringLiteral("发完这张后关闭"));
  EXPECT_EQ(question.NoCaption, QStringLiteral("立即停止并关闭"));
  EXPECT_EQ(Outcome(0), TProgressOutcome::Sent);
  EXPECT_NE(Outcome(1), TProgressOutcome::Sent);

  board.StopServing();
  const auto received = board.Board().Pictures();
  ASSERT_EQ(received.size(), 1u) << "no picture after the one in hand";
  EXPECT_EQ(received.at(1).Payload, PayloadOf(paths[0])) << "the picture in hand arrived whole";
}

}  // namespace
}  // namespace lcdpic::window
