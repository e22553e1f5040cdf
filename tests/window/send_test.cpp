// The download run in the real window against the emulated board on a real
// pseudo-terminal: what arrives, the progress cells, the pause after each
// picture, retry and cancel after a dropped acknowledgement, the stop, and
// the window's event loop running while the run waits.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include <QAction>
#include <QApplication>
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
#include "pictures/file_info.h"
#include "window/file_node.h"
#include "window/send_controls.h"
#include "download/run_defaults.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::TBoardPort;

constexpr int kPanelWidth = 320;
constexpr int kPanelHeight = 240;
// A wait for the board that only a dead board runs out.
constexpr int kPatientMs = 60000;

board::TBoardOptions Panel320(int dropAck = 0) {
  board::TBoardOptions options;
  options.Panel = {kPanelWidth, kPanelHeight};
  options.DropAck = dropAck;
  return options;
}

// A board slow to acknowledge: the operator's stop, taken at the first
// progress the window shows, reaches the session's run while it waits for
// the acknowledgement of the packet in hand.
board::TBoardOptions SlowPanel320() {
  board::TBoardOptions options = Panel320();
  options.AckDelayMs = 500;
  return options;
}

// Acknowledgements the board sends for one 320 x 240 picture: the header,
// every 1024 payload bytes, and the end when it does not fall on one.
constexpr int kPayloadBytes = kPanelWidth * kPanelHeight * 2;
constexpr int kAcksPerPicture = 1 + kPayloadBytes / 1024 + (kPayloadBytes % 1024 != 0 ? 1 : 0);

class SendRun : public testing::TWindowTest {
 protected:
  // Panel 320 X 240, the board's port chosen (which opens it), the link
  // test passed, the shortest pause between written pieces.
  void Connect(TBoardPort& board) {
    ChooseLcdSize(QStringLiteral("320 X 240"));
    ConnectTo(board);
    ui.SpeSendDelay->setValue(ui.SpeSendDelay->minimum());
  }

  // `count` pictures with pixels of their own.
  QStringList Pictures(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      paths << files.SolidBmp24("p" + std::to_string(i) + ".bmp", kPanelWidth, kPanelHeight,
                                std::uint8_t(40 * i), std::uint8_t(200 - 30 * i), 90);
    }
    return paths;
  }

  int Percent(int row) const { return list.Percent(row); }
  void Tick(int row, bool on) { list.SetTicked(row, on); }
  void SetNumber(int row, int number) { list.SetNumber(row, number); }
  // What the row's file gives the board, read now.
  std::vector<std::uint8_t> Payload(int row) const { return pictures::CreateFileInfo(PathBytes(Name(row)))->FPayload; }

  // Runs `act` the first time row `row` shows some progress, from the
  // message step that follows the report, as an operator's click would.
  void OnFirstProgress(int row, std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(&list.Model(), &QAbstractItemModel::dataChanged, &window,
                     [this, row, act, done](const QModelIndex& from, const QModelIndex&) {
                       if (*done || from.row() != row || from.column() != kColProgress) return;
                       if (Percent(row) == 0) return;
                       *done = true;
                       QTimer::singleShot(0, &window, act);
                     });
  }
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
  for (int row = 0; row < 4; ++row) list.SetPercent(row, 33);

  // While the first picture goes out, the last row's number changes; the
  // window shows the stop action meanwhile.
  bool sawSending = false;
  OnFirstProgress(0, [&] {
    sawSending = (window.State() & sfSending) && ui.BtnSend->Action() == ui.ActSendStop &&
                 ui.ActSendStop->isEnabled() && !ui.ActFileAdd->isEnabled();
    SetNumber(3, 300);  // the board gets the low 8 bits: 44
  });
  // The status bar follows the run as a whole.
  QString statusDuringSecond;
  OnFirstProgress(3, [&] { statusDuringSecond = ui.PanInfo->text(); });
  // The session pauses after each picture, the last included, so the run
  // cannot end sooner than those pauses; a busy machine only lengthens it.
  QElapsedTimer run;
  run.start();
  ui.ActSendFile->trigger();
  Settle(window);
  const qint64 runMs = run.elapsed();
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_TRUE(sawSending);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_EQ(ui.BtnSend->Action(), ui.ActSendFile);
  EXPECT_GE(runMs, 2 * static_cast<qint64>(download::kPicturePauseMs))
      << "a second's pause after each picture, the last included";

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
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^正在发送第 2/2 张图片，剩余约 [0-9]+:[0-9]{2}$"))
                  .match(statusDuringSecond)
                  .hasMatch())
      << statusDuringSecond.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^发送结束：成功 2 张，失败 0 张，停止 0 张，用时 0:0[0-9]$"))
                  .match(ui.PanInfo->text())
                  .hasMatch())
      << ui.PanInfo->text().toStdString();

  board.StopServing();
  const auto& received = board.Board().Pictures();
  ASSERT_EQ(received.size(), 2u);
  ASSERT_TRUE(received.count(5));
  ASSERT_TRUE(received.count(44));
  EXPECT_EQ(received.at(5).Payload, Payload(0));
  EXPECT_EQ(received.at(44).Payload, Payload(3));
  EXPECT_EQ(received.at(44).Width, kPanelWidth);
  EXPECT_EQ(received.at(44).Height, kPanelHeight);
}

TEST_F(SendRun, OnlyRawRowsTickedSendNothingAndSayNothing) {
  TBoardPort board("raw", Panel320());
  Connect(board);
  Add({files.Other("a.bin", {1, 2}), files.Other("b.bin", {3, 4})});
  QSignalSpy stopEnabled(ui.ActSendStop, &QAction::enabledChanged);
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  ASSERT_EQ(stopEnabled.count(), 2) << "sfSending was set and cleared";
  EXPECT_TRUE(stopEnabled.at(0).at(0).toBool());
  EXPECT_FALSE(stopEnabled.at(1).at(0).toBool());
  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
  EXPECT_EQ(board.Board().PayloadBytes(), 0);
}

TEST_F(SendRun, RefusesWithoutAPortALinkTestOrATick) {
  const int size = ui.CbbLcdSize->findText(QStringLiteral("320 X 240"));
  ui.CbbLcdSize->setCurrentIndex(size);
  emit ui.CbbLcdSize->activated(size);
  Add(Pictures(1));
  list.SetPercent(0, 50);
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
  Settle(window);
  expectRefusal({"提示", "端口未连接上，不能发送文件!"});
  EXPECT_EQ(Percent(0), 50) << "nothing was reset";

  TBoardPort board("refuse", Panel320());
  const int port = ui.CbbComPort->count();
  ui.CbbComPort->addItem(board.QPath());
  ui.CbbComPort->setCurrentIndex(port);
  emit ui.CbbComPort->activated(port);
  Settle(window);
  ASSERT_TRUE(ui.ActSendFile->isEnabled());
  ui.ActSendFile->trigger();
  Settle(window);
  expectRefusal({"提示", "端口还未通信测试，不能发送文件!"});

  ui.ActComTest->trigger();
  Settle(window);
  dialogs.Messages.clear();
  Tick(0, false);
  ui.ActSendFile->trigger();
  Settle(window);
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
  // Short limits: the pause after each picture, the acknowledgement wait,
  // and the board's stall below it, as the tool's own are.
  board::TBoardOptions options = Panel320(kAcksPerPicture + 1);
  options.StallMs = 400;
  TBoardPort board("retry", options);
  Connect(board);
  window.SendControls().FPauseMs = 50;
  window.SendControls().FAckLimitMs = 800;
  Add(Pictures(3));
  dialogs.Answers.push_back(c.Answer);
  ui.ActSendFile->trigger();
  Settle(window);

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Title, QStringLiteral("出错"));
  EXPECT_EQ(question.Text,
            QStringLiteral("图片") + Name(1) +
                QStringLiteral("图片下载过程中出现问题，\r\r\n"
                               "请复位下载板后按\"确定\"按钮从该幅图片重新开始继续下载，\r\r\n"
                               "接\"取消\"按钮取消整个下载,请确认!"));
  EXPECT_EQ(question.Icon, TMsgIcon::Question);
  EXPECT_EQ(question.Buttons, TMsgButtons::OkCancel);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Percent(row), c.Percents[row]) << "row " << row;
  EXPECT_FALSE(window.State() & sfSending);
  // Beside its own text the question says what went wrong: the second
  // picture's header was never acknowledged.
  EXPECT_EQ(question.InformativeText, QStringLiteral("下载板 800 毫秒内没有应答（已发送 0/153600 字节）"))
      << question.InformativeText.toStdString();
  const bool cancelled = c.Answer == TMsgAnswer::Cancel;
  EXPECT_EQ(list.Model().ProgressOutcome(1), cancelled ? TProgressOutcome::Failed : TProgressOutcome::Sent);
  if (cancelled) {
    EXPECT_EQ(list.Model().ProgressOutcomeReason(1), question.InformativeText);
  }
  EXPECT_TRUE(ui.PanInfo->text().startsWith(cancelled ? QStringLiteral("发送结束：成功 1 张，失败 1 张，停止 0 张")
                                                      : QStringLiteral("发送结束：成功 3 张，失败 0 张，停止 0 张")))
      << ui.PanInfo->text().toStdString();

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

// The board goes away in the middle of a picture: a retry on a port that
// is gone can never succeed, so the run ends there without the retry
// question. The row says it failed and why, and the status bar keeps the
// lost port in front of the run's summary.
TEST_F(SendRun, ABoardLostMidPictureEndsTheRunWithoutARetryQuestion) {
  TBoardPort board("lost", Panel320());
  Connect(board);
  Add(Pictures(2));
  const std::string path = board.Path();
  OnFirstProgress(0, [&] { board.Vanish(); });
  ui.ActSendFile->trigger();
  Settle(window);

  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Failed);
  const QString lost = QStringLiteral("端口已断开: ") + QString::fromStdString(path);
  EXPECT_TRUE(testing::LostWithReason(list.Model().ProgressOutcomeReason(0), lost))
      << list.Model().ProgressOutcomeReason(0).toStdString();
  EXPECT_EQ(list.Model().ProgressOutcome(1), TProgressOutcome::None);
  EXPECT_EQ(Percent(1), 0);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_FALSE(window.State() & sfPortOpen);
  const QString info = ui.PanInfo->text();
  EXPECT_TRUE(testing::LostWithReason(info.section(QStringLiteral("；"), 0, 0), lost)) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("成功 0 张，失败 1 张"))) << info.toStdString();
}

// Pictures checked against one panel must not go to another: after a change
// of resolution the rows of the old size are unticked and marked, a new link
// test is needed, and even ticked again by hand they are not sent.
TEST_F(SendRun, AResolutionChangeUnticksTheRowsOfTheOldSizeAndTheRunSendsNoneOfThem) {
  TBoardPort board("resize", board::TBoardOptions{});  // its panel takes either size
  Connect(board);
  Add(Pictures(2));
  ASSERT_EQ(list.RowCount(), 2);
  ChooseLcdSize(QStringLiteral("480 X 272"));

  const int pixel = kColPixelSize;
  for (int row = 0; row < 2; ++row) {
    EXPECT_FALSE(list.Ticked(row)) << row;
    const QString warning = list.Model().data(list.Model().index(row, pixel), Qt::ToolTipRole).toString();
    EXPECT_TRUE(warning.contains(QStringLiteral("480 X 272"))) << warning.toStdString();
    EXPECT_TRUE(list.Model().data(list.Model().index(row, pixel), Qt::BackgroundRole).isValid());
  }
  EXPECT_TRUE(ui.PanInfo->text().contains(QStringLiteral("2 张图片"))) << ui.PanInfo->text().toStdString();
  EXPECT_FALSE(window.State() & sfLinkTested);

  Add({files.SolidBmp24("wide.bmp", 480, 272, 10, 20, 30)});
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_TRUE(list.Model().CellWarning(2, pixel).isEmpty());
  ui.ActSendFile->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("端口还未通信测试，不能发送文件!"));
  dialogs.Messages.clear();

  ui.ActComTest->trigger();
  Settle(window);
  dialogs.Messages.clear();
  Tick(0, true);  // the operator ticks an old row again
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_EQ(Percent(0), 0);
  EXPECT_EQ(Percent(2), 100);

  board.StopServing();
  const auto& received = board.Board().Pictures();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_TRUE(received.count(3));
  EXPECT_EQ(received.at(3).Width, 480);
  EXPECT_EQ(received.at(3).Payload, Payload(2));
  EXPECT_EQ(board.Board().PayloadBytes(), std::int64_t(Payload(2).size()));

  // Back to the old size: the old rows lose their marks, the new one gets one.
  ChooseLcdSize(QStringLiteral("320 X 240"));
  EXPECT_TRUE(list.Model().CellWarning(0, pixel).isEmpty());
  EXPECT_FALSE(list.Model().CellWarning(2, pixel).isEmpty());
}

TEST_F(SendRun, StopEndsThePictureAtOnceWithoutPauseAndSendsNoFurtherRow) {
  TBoardPort board("stop", SlowPanel320());
  Connect(board);
  Add(Pictures(2));
  OnFirstProgress(0, [&] {
    ASSERT_TRUE(ui.BtnSend->isEnabled());
    ui.BtnSend->click();  // it carries the stop action now
  });
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Stopped) << "the row says it was stopped";
  EXPECT_TRUE(ui.PanInfo->text().startsWith(QStringLiteral("发送结束：成功 0 张，失败 0 张，停止 1 张")))
      << ui.PanInfo->text().toStdString();
  EXPECT_EQ(Percent(1), 0);
  EXPECT_FALSE(window.State() & sfSending);
  EXPECT_EQ(ui.BtnSend->Action(), ui.ActSendFile);

  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
  // The stop may discard what the line still held of the packet in hand.
  EXPECT_LE(board.Board().PayloadBytes(), 1024) << "no packet after the stop";
}

// The run waits on the session's thread. While the board leaves the
// header's acknowledgement unanswered, the window's event loop goes on: the
// send action has returned at once, a timer fires, and a click on the stop
// button two seconds into the wait is handled and ends the run. The largest
// gap between the ticks of a 5 ms timer is printed (the 50 ms goal is the
// window benchmark's, since load decides it).
TEST_F(SendRun, TheWindowStaysLiveWhileTheRunWaitsForTheBoard) {
  TBoardPort board("silent", Panel320(1));  // the header's acknowledgement never comes
  Connect(board);
  window.SendControls().FAckLimitMs = kPatientMs;
  Add(Pictures(1));
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 largestGap = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    largestGap = std::max(largestGap, clock.elapsed() - last);
    last = clock.elapsed();
  });
  bool timerRan = false;
  bool stopHandled = false;
  clock.start();
  ticks.start(5);
  ui.ActSendFile->trigger();
  EXPECT_TRUE(window.Running()) << "the send action returns while the run waits";
  QTimer::singleShot(300, &window, [&] { timerRan = window.Running(); });
  QTimer::singleShot(2000, Qt::PreciseTimer, &window, [&] {
    ui.BtnSend->click();  // it carries the stop action
    stopHandled = !(window.State() & sfSending);
  });
  Settle(window);
  ticks.stop();
  std::cout << "largest gap of the window's event loop while the run waited: " << largestGap << " ms\n";
  RecordProperty("largest_event_loop_gap_ms", static_cast<int>(largestGap));
  EXPECT_TRUE(timerRan) << "a timer ran during the wait";
  EXPECT_TRUE(stopHandled);
  EXPECT_GE(clock.elapsed(), 2000);
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Stopped);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
}

// Closing in the middle of a picture asks first, and the picture keeps
// going out while the question is open (a board left waiting would give it
// up): Esc (取消) keeps the run and the window; 立即停止并关闭 stops the run
// and closes the window once the run has returned.
TEST_F(SendRun, ClosingDuringARunAsksAndCancelKeepsSendingAndTheWindow) {
  TBoardPort board("close", Panel320());
  Connect(board);
  Add(Pictures(1));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The operator reads the question for longer than the board waits for
  // the rest of a picture.
  dialogs.AnswerDelayMs = 1500;
  bool closed = true;
  int percentAsked = -1;
  OnFirstProgress(0, [&] {
    dialogs.Answers.push_back(TMsgAnswer::Cancel);
    closed = window.close();
    percentAsked = Percent(0);
  });
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_FALSE(closed);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(question.NoCaption, QStringLiteral("立即停止并关闭"));
  EXPECT_LT(percentAsked, 100);
  EXPECT_EQ(Percent(0), 100);
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Sent);
  QTest::qWait(dialogs.AnswerDelayMs + 200);  // the answer comes in
  EXPECT_TRUE(window.isVisible());

  board.StopServing();
  ASSERT_EQ(board.Board().Pictures().size(), 1u);
  EXPECT_EQ(board.Board().Pictures().at(1).Payload, Payload(0)) << "the picture arrived whole";
}

TEST_F(SendRun, ClosingDuringARunWithStopAtOnceStopsAndClosesAfterTheRun) {
  TBoardPort board("stopclose", SlowPanel320());
  Connect(board);
  Add(Pictures(2));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  OnFirstProgress(0, [&] {
    dialogs.Answers.push_back(TMsgAnswer::No);   // stop at once and close
    dialogs.Answers.push_back(TMsgAnswer::No);   // then: don't save the list
    window.close();
  });
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000));
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Stopped);
  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
}

// Two ticked rows with one number: the later would overwrite the earlier on
// the board, so the run asks first.
TEST_F(SendRun, RepeatedNumbersAreMarkedAndAskedAboutBeforeTheRun) {
  // What is checked here is the question and which run sent, not how long
  // either side waits: with the tool's own limits a loaded machine can let
  // the board drop a picture after a pause in its payload, or the window
  // give up on an acknowledgement, and ask to retry. Limits no pause can
  // reach let the run wait for the board's answers, however slow.
  board::TBoardOptions options = Panel320();
  options.StallMs = kPatientMs;
  TBoardPort board("repeat", options);
  Connect(board);
  window.SendControls().FAckLimitMs = kPatientMs;
  Add(Pictures(3));
  SetNumber(2, 257);  // the board gets 1, as row 0's
  const int number = kColNumber;
  EXPECT_TRUE(list.Model().CellWarning(0, number).contains(QStringLiteral("第 3 行"))) << list.Model().CellWarning(0, number).toStdString();
  EXPECT_FALSE(list.Model().CellWarning(2, number).isEmpty());
  EXPECT_TRUE(list.Model().CellWarning(1, number).isEmpty());
  EXPECT_TRUE(list.Model().data(list.Model().index(0, number), Qt::BackgroundRole).isValid());

  dialogs.Answers.push_back(TMsgAnswer::No);
  ui.ActSendFile->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::YesNo);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("重复的序号")));
  dialogs.Messages.clear();

  Tick(2, false);  // an unticked repeat overwrites nothing: no question
  dialogs.Answers.clear();
  ui.ActSendFile->trigger();
  Settle(window);
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  EXPECT_TRUE(ui.PanInfo->text().startsWith(QStringLiteral("发送结束：成功 2 张，失败 0 张，停止 0 张")))
      << ui.PanInfo->text().toStdString();
  EXPECT_FALSE(list.Model().CellWarning(0, number).isEmpty()) << "the cells still show the repeat";
  SetNumber(2, 3);
  EXPECT_TRUE(list.Model().CellWarning(0, number).isEmpty());
  EXPECT_TRUE(list.Model().CellWarning(2, number).isEmpty());

  board.StopServing();
  EXPECT_EQ(board.Board().Pictures().size(), 2u) << "only the run that was not declined sent";
}

// F5 starts the run and Esc stops it, from the keyboard alone.
TEST_F(SendRun, F5SendsAndEscStops) {
  TBoardPort board("keys", SlowPanel320());
  Connect(board);
  Add(Pictures(2));
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  list.setFocus();
  OnFirstProgress(0, [&] { QTest::keyClick(&list, Qt::Key_Escape); });
  QTest::keyClick(&list, Qt::Key_F5);
  Settle(window);
  EXPECT_EQ(list.Model().ProgressOutcome(0), TProgressOutcome::Stopped);
  EXPECT_FALSE(window.State() & sfSending);
  board.StopServing();
  EXPECT_TRUE(board.Board().Pictures().empty());
}

}  // namespace
}  // namespace lcdpic::window
