// The download run in the real window against the emulated board on a real
// pseudo-terminal: what arrives, the progress cells, the pause after each
// picture, retry and cancel after a dropped acknowledgement, the stop, and
// the guard that holds while a stopped transfer finishes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "window_fixture.h"
#include "serial/comm_device.h"
#include "window/action_button.h"
#include "window/file_node.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::TBoardPort;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

board::TBoardOptions Panel320(int dropAck = 0) {
  board::TBoardOptions options;
  options.Panel = {kWidth, kHeight};
  options.DropAck = dropAck;
  return options;
}

// Acknowledgements the board sends for one 320 x 240 picture: the header,
// every 1024 payload bytes, and the end when it does not fall on one.
constexpr int kPayloadBytes = kWidth * kHeight * 2;
constexpr int kAcksPerPicture = 1 + kPayloadBytes / 1024 + (kPayloadBytes % 1024 != 0 ? 1 : 0);

class SendRun : public testing::TWindowTest {
 protected:
  // Panel 320 X 240, the board's port chosen (which opens it), the link
  // test passed, the shortest pause between written pieces.
  void Connect(TBoardPort& board) {
    ChooseLcdSize(QStringLiteral("320 X 240"));
    // The port list is read when the window starts, before this board.
    ui.cbbComPort->addItem(board.QPath());
    const int port = ui.cbbComPort->count() - 1;
    ui.cbbComPort->setCurrentIndex(port);
    emit ui.cbbComPort->activated(port);
    ASSERT_EQ(window.CommDevice().FPortState, serial::kPortOpen);
    ui.ActComTest->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ASSERT_EQ(dialogs.Messages[0].Text, QStringLiteral("通信成功!"));
    dialogs.Messages.clear();
    ui.seDelay->setValue(ui.seDelay->minimum());
  }

  // `count` pictures with pixels of their own.
  QStringList Pictures(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      paths << files.SolidBmp24("p" + std::to_string(i) + ".bmp", kWidth, kHeight,
                                std::uint8_t(40 * i), std::uint8_t(200 - 30 * i), 90);
    }
    return paths;
  }

  int Percent(int row) const { return list.CellInt(row, Col(u"ColSendProcess")); }
  void Tick(int row, bool on) { list.SetCellBool(row, Col(u"ColChk"), on); }
  void SetNumber(int row, int number) { list.SetCellInt(row, Col(u"ColFileIndex"), number); }
  const std::vector<std::uint8_t>& Payload(int row) const { return RowEntry(list, row)->FPayload; }

  // Runs `act` the first time row `row` shows some progress, from the
  // message step that follows the report, as an operator's click would.
  void OnFirstProgress(int row, std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &window,
                     [this, row, act, done](const QModelIndex& from, const QModelIndex&) {
                       if (*done || from.row() != row || from.column() != Col(u"ColSendProcess")) return;
                       if (Percent(row) == 0) return;
                       *done = true;
                       QTimer::singleShot(0, &window, act);
                     });
  }
};

// Gaps of at least a second between ticks of a 20 ms timer: the pauses in
// which the window processed nothing.
class TStallWatch {
 public:
  // The clock starts with the watch: on a fast machine a whole picture can
  // go out before the timer's first tick, and the pause after it must count.
  TStallWatch() {
    FClock.start();
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      // Two pauses with no tick between them (a fast picture between them)
      // count as two.
      FStalls += static_cast<int>(FClock.elapsed() / 990);
      FClock.restart();
      ++FTicks;
    });
    FTimer.start();
  }
  // A stall right before the caller's check shows at the next tick.
  int Stalls() {
    const int ticks = FTicks;
    EXPECT_TRUE(QTest::qWaitFor([&] { return FTicks > ticks; }, 5000)) << "the watch timer stopped";
    return FStalls;
  }

 private:
  QTimer FTimer;
  QElapsedTimer FClock;
  int FStalls = 0;
  int FTicks = 0;
};

TEST_F(SendRun, TickedPicturesArriveWholeWithTheNumberTheirRowHoldsAtItsTurn) {
  TBoardPort board("send", Panel320());
  Connect(board);
  const QStringList pictures = Pictures(3);
  Add({pictures[0], files.Other("raw.bin", {1, 2, 3, 4}), pictures[1], pictures[2]});
  ASSERT_EQ(list.RowCount(), 4);
  Tick(2, false);
  SetNumber(0, 5);
  SetNumber(3, 7);
  for (int row = 0; row < 4; ++row) list.SetCellInt(row, Col(u"ColSendProcess"), 33);

  // While the first picture goes out, the last row's number changes; the
  // window shows the stop action meanwhile.
  bool sawSending = false;
  OnFirstProgress(0, [&] {
    sawSending = (window.State() & sfSending) && ui.BbtnSend->Action() == ui.ActSendStop &&
                 ui.ActSendStop->isEnabled() && !ui.ActFileAdd->isEnabled();
    SetNumber(3, 300);  // the board gets the low 8 bits: 44
  });
  TStallWatch watch;
  ui.ActSendFile->trigger();
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_TRUE(sawSending);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_EQ(ui.BbtnSend->Action(), ui.ActSendFile);
  EXPECT_EQ(watch.Stalls(), 2) << "a second's pause after each picture, the last included";

  EXPECT_EQ(Percent(0), 100);
  EXPECT_EQ(Percent(1), 0) << "not a picture";
  EXPECT_EQ(Percent(2), 0) << "not ticked";
  EXPECT_EQ(Percent(3), 100);
  // The speed beside the percentage, for the rows that were sent only.
  const QRegularExpression speed(QStringLiteral("^[0-9]+\\.[0-9] kB/s$"));
  EXPECT_TRUE(speed.match(list.Model().ProgressNote(0)).hasMatch()) << list.Model().ProgressNote(0).toStdString();
  EXPECT_TRUE(list.Model().ProgressNote(1).isEmpty());
  EXPECT_TRUE(list.Model().ProgressNote(2).isEmpty());
  EXPECT_TRUE(speed.match(list.Model().ProgressNote(3)).hasMatch()) << list.Model().ProgressNote(3).toStdString();
  EXPECT_EQ(list.FocusedRow(), 3) << "the run focuses the row it sends";

  board.StopServing();
  const auto& received = board.Board().Pictures();
  ASSERT_EQ(received.size(), 2u);
  ASSERT_TRUE(received.count(5));
  ASSERT_TRUE(received.count(44));
  EXPECT_EQ(received.at(5).Payload, Payload(0));
  EXPECT_EQ(received.at(44).Payload, Payload(3));
  EXPECT_EQ(received.at(44).Width, kWidth);
  EXPECT_EQ(received.at(44).Height, kHeight);
}

TEST_F(SendRun, OnlyRawRowsTickedSendNothingAndSayNothing) {
  TBoardPort board("raw", Panel320());
  Connect(board);
  Add({files.Other("a.bin", {1, 2}), files.Other("b.bin", {3, 4})});
  QSignalSpy stopEnabled(ui.ActSendStop, &QAction::enabledChanged);
  ui.ActSendFile->trigger();
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  ASSERT_EQ(stopEnabled.count(), 2) << "sfSending was set and cleared";
  EXPECT_TRUE(stopEnabled.at(0).at(0).toBool());
  EXPECT_FALSE(stopEnabled.at(1).at(0).toBool());
  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
  EXPECT_EQ(board.Board().PayloadBytes(), 0);
}

TEST_F(SendRun, RefusesWithoutAPortALinkTestOrATick) {
  const int size = ui.cbbLcdSize->findText(QStringLiteral("320 X 240"));
  ui.cbbLcdSize->setCurrentIndex(size);
  emit ui.cbbLcdSize->activated(size);
  Add(Pictures(1));
  list.SetCellInt(0, Col(u"ColSendProcess"), 50);
  struct TExpected {
    const char* Title;
    const char* Text;
  };
  auto expectRefusal = [&](const TExpected& e) {
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Title, QString::fromUtf8(e.Title));
    EXPECT_EQ(dialogs.Messages[0].Text, QString::fromUtf8(e.Text));
    EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::Ok);
    EXPECT_FALSE(window.State() & sfSending);
    dialogs.Messages.clear();
  };

  // The action is disabled without an open port; its handler still checks.
  window.SendControls().ActSendFileExecute();
  expectRefusal({"提示", "端口未连接上，不能发送文件!"});
  EXPECT_EQ(Percent(0), 50) << "nothing was reset";

  TBoardPort board("refuse", Panel320());
  const int port = ui.cbbComPort->count();
  ui.cbbComPort->addItem(board.QPath());
  ui.cbbComPort->setCurrentIndex(port);
  emit ui.cbbComPort->activated(port);
  ASSERT_TRUE(ui.ActSendFile->isEnabled());
  ui.ActSendFile->trigger();
  expectRefusal({"提示", "端口还未通信测试，不能发送文件!"});

  ui.ActComTest->trigger();
  dialogs.Messages.clear();
  Tick(0, false);
  ui.ActSendFile->trigger();
  expectRefusal({"出错提示", "未选择任何图像进行上传,不能发送!"});
  EXPECT_EQ(Percent(0), 0) << "progress was reset before the ticks were counted";
}

struct TRetryCase {
  const char* Name;
  TMsgAnswer Answer;
  std::vector<int> Percents;
  std::vector<int> Received;  // picture numbers the board kept
};

void PrintTo(const TRetryCase& c, std::ostream* os) { *os << c.Name; }

class RetryRun : public SendRun, public ::testing::WithParamInterface<TRetryCase> {};

TEST_P(RetryRun, ASecondPictureWhoseHeaderGoesUnansweredIsSentAgainOrEndsTheRun) {
  const TRetryCase& c = GetParam();
  // The board swallows the acknowledgement of the second picture's header.
  TBoardPort board("retry", Panel320(kAcksPerPicture + 1));
  Connect(board);
  Add(Pictures(3));
  dialogs.Answers.push_back(c.Answer);
  ui.ActSendFile->trigger();

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Title, QStringLiteral("出错"));
  EXPECT_EQ(question.Text,
            QStringLiteral("图片") + RowEntry(list, 1)->FFileName.c_str() +
                QStringLiteral("图片下载过程中出现问题，\r\r\n"
                               "请复位下载板后按\"确定\"按钮从该幅图片重新开始继续下载，\r\r\n"
                               "接\"取消\"按钮取消整个下载,请确认!"));
  EXPECT_EQ(question.Icon, TMsgIcon::Question);
  EXPECT_EQ(question.Buttons, TMsgButtons::OkCancel);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Percent(row), c.Percents[row]) << "row " << row;
  EXPECT_FALSE(window.State() & sfSending);

  board.StopServing();
  std::vector<int> received;
  for (const auto& [number, picture] : board.Board().Pictures()) {
    received.push_back(number);
    EXPECT_EQ(picture.Payload, Payload(number - 1)) << "picture " << number;
  }
  EXPECT_EQ(received, c.Received);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RetryRun,
    ::testing::Values(TRetryCase{"OkSendsItAgain", TMsgAnswer::Ok, {100, 100, 100}, {1, 2, 3}},
                      TRetryCase{"CancelEndsTheRun", TMsgAnswer::Cancel, {100, 0, 0}, {1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The board goes away in the middle of a picture: the transfer fails at
// once into the retry question, and the window has closed the port and says
// it was lost, with no raw box about posts to a writer that ended.
TEST_F(SendRun, ABoardLostMidPictureEndsItInTheRetryQuestionWithThePortClosed) {
  TBoardPort board("lost", Panel320());
  Connect(board);
  Add(Pictures(2));
  const std::string path = board.Path();
  OnFirstProgress(0, [&] { board.Vanish(); });
  dialogs.Answers.push_back(TMsgAnswer::Cancel);
  ui.ActSendFile->trigger();

  ASSERT_EQ(dialogs.Messages.size(), 1u) << Describe(dialogs.Messages.back());
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("出错"));
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::OkCancel);
  EXPECT_LT(Percent(0), 100);
  EXPECT_EQ(Percent(1), 0);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_EQ(window.CommDevice().FPortState, serial::kPortClosed);
  EXPECT_EQ(ui.rspInfo->text(), QStringLiteral("端口已断开: ") + QString::fromStdString(path));
}

TEST_F(SendRun, StopEndsThePictureAtOnceWithoutPauseAndSendsNoFurtherRow) {
  TBoardPort board("stop", Panel320());
  Connect(board);
  Add(Pictures(2));
  OnFirstProgress(0, [&] {
    ASSERT_TRUE(ui.BbtnSend->isEnabled());
    ui.BbtnSend->click();  // it carries the stop action now
  });
  TStallWatch watch;
  ui.ActSendFile->trigger();
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_EQ(watch.Stalls(), 0) << "no pause after a stopped picture";
  EXPECT_EQ(Percent(1), 0);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_EQ(ui.BbtnSend->Action(), ui.ActSendFile);

  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
  // The stop may discard what the line still held of the packet in hand.
  EXPECT_LE(board.Board().PayloadBytes(), 1024) << "no packet after the stop";
}

// Once the stop has cleared sfSending the controls are enabled again, but
// until the run has returned nothing may take its rows, port or window.
TEST_F(SendRun, TheGuardHoldsWhileAStoppedTransferFinishes) {
  TBoardPort board("guard", Panel320());
  Connect(board);
  Add(Pictures(2));
  bool tried = false;
  OnFirstProgress(0, [&] {
    ui.ActSendStop->trigger();
    EXPECT_FALSE(window.State() & sfSending);
    for (QAction* action : {ui.ActFileDel, ui.ActFileClear, ui.ActOpenList, ui.ActSendFile,
                            ui.ActComClose, ui.ActFileAdd}) {
      EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
      action->trigger();
    }
    EXPECT_TRUE(window.Running());
    window.close();
    tried = true;
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ui.ActSendFile->trigger();
  ASSERT_TRUE(tried);

  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_EQ(dialogs.FileRequests.size(), 1u) << "only the add before the run asked for files";
  ASSERT_EQ(list.RowCount(), 2) << "no row was removed under the run";
  EXPECT_EQ(window.CommDevice().FPortState, serial::kPortOpen) << "the port stayed the run's";
  EXPECT_TRUE(window.isVisible()) << "the window waits for the run to return";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000))
      << "and closes once it has returned";

  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty()) << "no second run started";
  EXPECT_LE(board.Board().PayloadBytes(), 1024);
}

}  // namespace
}  // namespace lcdpic::window
