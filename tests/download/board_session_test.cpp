// The board session on its own thread against the emulated board on a real
// pseudo-terminal, driven only through its messages: open, link test, a run
// over a snapshot of rows, the retry question answered from the test's
// thread, stop, and the session destroyed while its run waits.
#include "download/board_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "bmp_builder.h"
#include "board/board.h"
#include "board/virtual_board.h"
#include "pictures/file_info.h"
#include "temp_dir.h"

namespace lcdpic::download {
namespace {

using namespace std::chrono_literals;
using TStory = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// A wait that only a session that never answers runs out.
constexpr auto kPatience = 60s;
constexpr std::int32_t kBaud = 128000;

std::string KindName(TSessionEventKind kind) {
  switch (kind) {
    case TSessionEventKind::Opened: return "Opened";
    case TSessionEventKind::Closed: return "Closed";
    case TSessionEventKind::PortLost: return "PortLost";
    case TSessionEventKind::LineError: return "LineError";
    case TSessionEventKind::LinkTested: return "LinkTested";
    case TSessionEventKind::RunStarted: return "RunStarted";
    case TSessionEventKind::Percent: return "Percent";
    case TSessionEventKind::PictureStarting: return "Starting";
    case TSessionEventKind::Progress: return "Progress";
    case TSessionEventKind::PictureDone: return "Done";
    case TSessionEventKind::RowRefused: return "Refused";
    case TSessionEventKind::RowFacts: return "Facts";
    case TSessionEventKind::Question: return "Question";
    case TSessionEventKind::PictureFailed: return "Failed";
    case TSessionEventKind::RunEnded: return "Ended";
  }
  return "?";
}

std::string ResultName(TRunResult result) {
  switch (result) {
    case TRunResult::PortClosed: return "PortClosed";
    case TRunResult::NotTested: return "NotTested";
    case TRunResult::NothingTicked: return "NothingTicked";
    case TRunResult::Finished: return "Finished";
    case TRunResult::Cancelled: return "Cancelled";
    case TRunResult::Stopped: return "Stopped";
  }
  return "?";
}

// The events as they come from the session's thread, for the test's thread
// to wait on.
class TEventLog {
 public:
  TSessionSink Sink() {
    return [this](TSessionEvent event) {
      std::lock_guard lock(FMutex);
      FEvents.push_back(std::move(event));
      FChanged.notify_all();
    };
  }

  // The next event of `kind` after the last one waited for.
  TSessionEvent WaitFor(TSessionEventKind kind) {
    std::unique_lock lock(FMutex);
    TSessionEvent found;
    const bool came = FChanged.wait_for(lock, kPatience, [&] {
      for (; FNext < FEvents.size(); ++FNext) {
        if (FEvents[FNext].Kind == kind) {
          found = FEvents[FNext++];
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(came) << "no " << KindName(kind) << " event";
    return found;
  }

  // What happened to the rows, progress aside: "Starting 1/2" (row and
  // attempt), "Done 1", "Question 1", "Ended Finished".
  TStory Story() const {
    std::lock_guard lock(FMutex);
    TStory story;
    for (const TSessionEvent& e : FEvents) {
      switch (e.Kind) {
        case TSessionEventKind::Percent:
        case TSessionEventKind::Progress:
        case TSessionEventKind::Opened:
        case TSessionEventKind::LinkTested:
          break;
        case TSessionEventKind::PictureStarting:
          story.push_back("Starting " + std::to_string(e.Row) + "/" + std::to_string(e.Attempt));
          break;
        case TSessionEventKind::RunEnded:
          story.push_back("Ended " + ResultName(e.Result));
          break;
        case TSessionEventKind::RunStarted:
          story.push_back("RunStarted");
          break;
        default:
          story.push_back(KindName(e.Kind) + " " + std::to_string(e.Row));
      }
    }
    return story;
  }

  // The last percentage of each row, -1 for a row that got none.
  std::vector<int> Percents(int rows) const {
    std::lock_guard lock(FMutex);
    std::vector<int> percents(static_cast<std::size_t>(rows), -1);
    for (const TSessionEvent& e : FEvents) {
      if (e.Kind == TSessionEventKind::Percent) percents[static_cast<std::size_t>(e.Row)] = e.Percent;
    }
    return percents;
  }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<TSessionEvent> FEvents;
  std::size_t FNext = 0;
};

class BoardSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::TLineSetupError error;
    FBoard = board::TVirtualBoard::OnPty({"", true}, &error);
    ASSERT_TRUE(FBoard) << error.What << ": " << error.Os.text;
  }

  void TearDown() override {
    FSession.reset();
    FBoard->Stop();
  }

  // The session made, the port open and, unless `test` is false, the link
  // test passed for the 800 x 480 panel.
  board::TBoard& Connect(board::TBoardOptions options = {}, bool test = true) {
    board::TBoard& board = FBoard->Start(options);
    TSessionLimits limits;
    limits.LinkTest.RetryAfterMs = 300;
    FSession = std::make_unique<TBoardSession>(FLog.Sink(), limits);
    FSession->Open(FBoard->PortPath(), kBaud, 1);
    EXPECT_TRUE(FLog.WaitFor(TSessionEventKind::Opened).Ok);
    if (test) {
      FSession->TestLink(4);
      EXPECT_EQ(FLog.WaitFor(TSessionEventKind::LinkTested).Failure.Kind, protocol::TFailureKind::None);
    }
    return board;
  }

  // A small BMP whose neighbouring pixels differ; its row in a run.
  TRunRow Picture(int width, int height, std::int32_t number, bool ticked = true) {
    testing::TBmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    for (int y = 0; y < height; ++y) {
      auto& row = layout.Rows.emplace_back();
      for (int x = 0; x < width; ++x) {
        row.push_back(static_cast<std::uint8_t>(x ^ (y + number)));
        row.push_back(static_cast<std::uint8_t>(y * 3 + x * 7));
        row.push_back(static_cast<std::uint8_t>(x * 5 + y));
      }
    }
    const std::string name = "p" + std::to_string(FFiles++) + ".bmp";
    TRunRow row;
    row.Path = FDir.Write(name, testing::BuildBmp(layout));
    row.Number = number;
    row.Ticked = ticked;
    return row;
  }

  // What the run sends of a row: its payload, read now.
  static Bytes Payload(const TRunRow& row) { return pictures::CreateFileInfo(row.Path)->FPayload; }

  // A run of `rows` at the rows' own size: the panel is not looked at by a
  // picture of the exact fit only when it matches, so each test's pictures
  // share one size.
  void StartRun(std::vector<TRunRow> rows, protocol::TLcdSize panel, std::uint32_t ackLimitMs = 2000,
                std::uint32_t pauseMs = 50) {
    TRunRequest request;
    request.Rows = std::make_shared<TRunRowList>(std::move(rows));
    request.Panel = panel;
    request.LinkTested = true;
    request.AckLimitMs = ackLimitMs;
    request.PauseMs = pauseMs;
    FSession->StartRun(std::move(request));
  }

  TEventLog FLog;
  testing::TTempDir FDir;
  std::unique_ptr<board::TVirtualBoard> FBoard;
  std::unique_ptr<TBoardSession> FSession;
  int FFiles = 0;
};

// The row's number changes while the first picture goes out (as an
// operator's edit reaches the session): the board gets the new number's low
// 8 bits, the snapshot's old one never.
TEST_F(BoardSessionTest, TickedPicturesGoOutWholeWithTheNumbersAtTheirTurn) {
  board::TBoard& board = Connect();
  // The raw file goes with its facts, as the window hands its rows over.
  TRunRow raw;
  raw.Path = FDir.Write("raw.bin", {1, 2, 3, 4});
  raw.Number = 9;
  raw.Facts = ReadFileFacts(raw.Path);
  const std::vector<TRunRow> rows = {Picture(32, 24, 3), Picture(32, 24, 4, false), raw, Picture(32, 24, 9)};
  StartRun(rows, {32, 24});
  EXPECT_EQ(FLog.WaitFor(TSessionEventKind::PictureDone).Row, 0);
  FSession->ChangeRow(3, 300, true);
  EXPECT_EQ(FLog.WaitFor(TSessionEventKind::RunEnded).Result, TRunResult::Finished);
  FBoard->Stop();

  EXPECT_EQ(FLog.Story(), (TStory{"RunStarted", "Starting 0/1", "Done 0", "Starting 3/1", "Done 3", "Ended Finished"}));
  EXPECT_EQ(FLog.Percents(4), (std::vector<int>{100, 0, 0, 100}));
  const auto pictures = board.Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  ASSERT_EQ(pictures.count(3), 1u);
  ASSERT_EQ(pictures.count(44), 1u);
  EXPECT_TRUE(pictures.at(3).Payload == Payload(rows[0]));
  EXPECT_TRUE(pictures.at(44).Payload == Payload(rows[3]));
}

TEST_F(BoardSessionTest, ARunThatCannotStartSaysWhy) {
  struct TCase {
    const char* Name;
    bool Open;
    bool Tested;
    bool Ticked;
    TRunResult Result;
  };
  const TCase cases[] = {
      {"port closed", false, true, true, TRunResult::PortClosed},
      {"link not tested", true, false, true, TRunResult::NotTested},
      {"nothing ticked", true, true, false, TRunResult::NothingTicked},
  };
  Connect({}, false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Open) {
      FSession->Close();
      FLog.WaitFor(TSessionEventKind::Closed);
    } else {
      FSession->Open(FBoard->PortPath(), kBaud);
      EXPECT_TRUE(FLog.WaitFor(TSessionEventKind::Opened).Ok);
    }
    TRunRequest request;
    request.Rows = std::make_shared<TRunRowList>(std::vector<TRunRow>{Picture(32, 24, 1, c.Ticked)});
    request.Panel = {32, 24};
    request.LinkTested = c.Tested;
    FSession->StartRun(std::move(request));
    EXPECT_EQ(FLog.WaitFor(TSessionEventKind::RunEnded).Result, c.Result);
  }
}

struct TAnswerCase {
  const char* Name;
  TRetryAnswer Answer;
  TStory Tail;  // from the question on
  std::vector<int> Numbers;
};

void PrintTo(const TAnswerCase& c, std::ostream* out) { *out << c.Name; }

class BoardSessionAnswer : public BoardSessionTest, public ::testing::WithParamInterface<TAnswerCase> {};

// The board drops the acknowledgement after the first 1024 bytes of the
// second picture (its fifth); the question waits for the test's answer.
TEST_P(BoardSessionAnswer, TheRetryQuestionIsAnsweredByMessage) {
  const TAnswerCase& c = GetParam();
  board::TBoardOptions options;
  options.DropAck = 5;
  options.StallMs = 300;
  options.Panel = {32, 24};
  board::TBoard& board = Connect(options, false);
  const std::vector<TRunRow> rows = {Picture(32, 24, 1), Picture(32, 24, 2), Picture(32, 24, 3)};
  StartRun(rows, {32, 24}, 600);
  const TSessionEvent question = FLog.WaitFor(TSessionEventKind::Question);
  EXPECT_EQ(question.Row, 1);
  EXPECT_EQ(question.Path, rows[1].Path);
  EXPECT_EQ(question.Failure.Kind, protocol::TFailureKind::NoAck) << question.Failure.Text();
  FSession->Answer(c.Answer);
  FLog.WaitFor(TSessionEventKind::RunEnded);
  FBoard->Stop();

  TStory expected = {"RunStarted", "Starting 0/1", "Done 0", "Starting 1/1", "Question 1"};
  expected.insert(expected.end(), c.Tail.begin(), c.Tail.end());
  EXPECT_EQ(FLog.Story(), expected);
  std::vector<int> numbers;
  for (const auto& [number, picture] : board.Pictures()) {
    numbers.push_back(number);
    EXPECT_TRUE(picture.Payload == Payload(rows[static_cast<std::size_t>(number - 1)])) << "picture " << number;
  }
  EXPECT_EQ(numbers, c.Numbers);
}

const TAnswerCase kAnswerCases[] = {
    {"RetrySendsItAgainFromItsHeader", TRetryAnswer::Retry,
     {"Starting 1/2", "Done 1", "Starting 2/1", "Done 2", "Ended Finished"}, {1, 2, 3}},
    {"CancelEndsTheRun", TRetryAnswer::Cancel, {"Failed 1", "Ended Cancelled"}, {1}},
    {"SkipGoesOnWithTheNextPicture", TRetryAnswer::Skip,
     {"Failed 1", "Starting 2/1", "Done 2", "Ended Finished"}, {1, 3}},
};

INSTANTIATE_TEST_SUITE_P(Answers, BoardSessionAnswer, ::testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The stop comes from the test's thread while the first of two pictures is
// under way (the board holds back its third acknowledgement, so the picture
// cannot end before the stop, however busy the machine): no packet after
// the one in hand, no second picture.
TEST_F(BoardSessionTest, StopEndsTheRunAtOnce) {
  board::TBoardOptions options;
  options.DropAck = 3;
  board::TBoard& board = Connect(options);
  StartRun({Picture(64, 48, 1), Picture(64, 48, 2)}, {64, 48});
  FLog.WaitFor(TSessionEventKind::Progress);
  FSession->Stop();
  EXPECT_EQ(FLog.WaitFor(TSessionEventKind::RunEnded).Result, TRunResult::Stopped);
  FBoard->Stop();
  EXPECT_EQ(FLog.Story(), (TStory{"RunStarted", "Starting 0/1", "Ended Stopped"}));
  EXPECT_TRUE(board.Pictures().empty());
  EXPECT_LT(board.PayloadBytes(), 64 * 48 * 2);
}

// Asked during the pause after a picture (the window closing with "send
// this picture, then close"), the stop after the picture ends the run at
// once: no picture is in hand, and none is started.
TEST_F(BoardSessionTest, StopAfterThePictureDuringThePauseEndsTheRun) {
  board::TBoard& board = Connect();
  StartRun({Picture(32, 24, 1), Picture(32, 24, 2)}, {32, 24}, 2000, 600000);
  FLog.WaitFor(TSessionEventKind::PictureDone);
  FSession->StopAfterPicture();
  EXPECT_EQ(FLog.WaitFor(TSessionEventKind::RunEnded).Result, TRunResult::Stopped);
  FBoard->Stop();
  EXPECT_EQ(FLog.Story(), (TStory{"RunStarted", "Starting 0/1", "Done 0", "Ended Stopped"}));
  EXPECT_EQ(board.Pictures().size(), 1u);
}

class BoardSessionDestroyed : public BoardSessionTest, public ::testing::WithParamInterface<bool> {};

// The session is destroyed while its run waits: for an acknowledgement from
// a silent board, or for the answer to its question. The destructor returns
// (signal, wake, join) and the run's end is the last event.
TEST_P(BoardSessionDestroyed, WhileTheRunWaits) {
  const bool question = GetParam();
  board::TBoardOptions options;
  options.Silent = !question;
  options.DropAck = question ? 1 : 0;
  options.Panel = {32, 24};
  Connect(options, false);
  StartRun({Picture(32, 24, 1)}, {32, 24}, question ? 300 : 60000);
  FLog.WaitFor(question ? TSessionEventKind::Question : TSessionEventKind::PictureStarting);
  FSession.reset();
  EXPECT_EQ(FLog.Story().back(), "Ended Stopped");
}

INSTANTIATE_TEST_SUITE_P(Waits, BoardSessionDestroyed, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ForTheAnswer" : "ForTheBoard"); });

// A board that answers nothing is asked once more after its payload
// timeout, and then the test fails with the reason.
TEST_F(BoardSessionTest, ASilentBoardFailsTheLinkTestAfterOneRetry) {
  std::atomic<int> linkTests{0};
  board::TVirtualBoardEvents events;
  events.OnFrame = [&](const Bytes& frame) {
    if (frame.size() > 1 && frame[1] == protocol::kCmdLinkTest) ++linkTests;
  };
  FBoard->Watch(events);
  board::TBoardOptions options;
  options.Silent = true;
  Connect(options, false);
  FSession->TestLink(4);
  const TSessionEvent tested = FLog.WaitFor(TSessionEventKind::LinkTested);
  EXPECT_EQ(tested.Failure.Kind, protocol::TFailureKind::NoEcho) << tested.Failure.Text();
  FSession.reset();
  FBoard->Stop();
  EXPECT_EQ(linkTests.load(), 2);
}

}  // namespace
}  // namespace lcdpic::download
