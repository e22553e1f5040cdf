// The download run against the emulated board on a real pseudo-terminal,
// driven through a host that writes down every call the run makes of it.
#include "download/download_run.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/ticks.h"
#include "port_fixture.h"

namespace lcdpic::download {
namespace {

using testing::TPortFixture;
using namespace std::chrono_literals;
using TCalls = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The acknowledgement limit of the runs that wait for one that never comes,
// and the board's stall, well below it as the tool's own are: the board has
// given up the picture before the tool sends it again.
constexpr std::uint32_t kShortAckLimitMs = 800;
constexpr int kShortBoardStallMs = 400;

struct TTestRow {
  std::unique_ptr<pictures::TFileInfo> Entry;
  bool Ticked = true;
  std::int32_t Number = 1;
  int Percent = -1;  // what the run last set; -1 before any reset
};

// Notes every call except the progress reports, which it counts per row.
class TRecordingHost : public TDownloadHost {
 public:
  int RowCount() const override { return static_cast<int>(Rows.size()); }
  bool IsTicked(int row) const override { return Rows[row].Ticked; }
  const pictures::TFileInfo* Entry(int row) const override { return Rows[row].Entry.get(); }
  std::int32_t Number(int row) const override { return Rows[row].Number; }
  void SetSending(bool on) override {
    Note("SetSending " + std::to_string(on));
    FSending = on;
  }
  bool Sending() const override { return FSending; }
  void Focus(int row) override { Note("Focus " + std::to_string(row)); }
  void SetProgress(int row, int percent) override {
    if (percent == 0) Note("Reset " + std::to_string(row));
    Rows[row].Percent = percent;
  }
  void Progress(int row, std::int32_t sent, std::int32_t total) override {
    Reports.push_back({row, sent, total});
    if (OnProgress) OnProgress(row, sent);
  }
  void PictureStarting(int row, int attempt) override {
    Note("Start " + std::to_string(row) + " attempt " + std::to_string(attempt));
  }
  void PictureDone(int row) override {
    Note("Done " + std::to_string(row));
    if (OnDone) OnDone(row);
  }
  bool AskRetry(int row, const pictures::TImgFile& picture, const protocol::TFailure& failure) override {
    Note("AskRetry " + std::to_string(row));
    EXPECT_EQ(&picture, Rows[row].Entry.get()) << "the question names the row's own picture";
    EXPECT_EQ(failure.Kind, protocol::TFailureKind::NoAck) << failure.Text();
    EXPECT_EQ(failure.LimitMs, kShortAckLimitMs) << failure.Text();
    // The one failure the tests cause: the acknowledgement after the
    // second picture's first 1024 bytes is dropped.
    EXPECT_EQ(failure.Sent, 1024) << failure.Text();
    EXPECT_EQ(failure.Total, static_cast<std::int32_t>(picture.FPayload.size())) << failure.Text();
    const bool again = RetryAnswers.front();
    RetryAnswers.pop_front();
    return again;
  }
  void Pause() override {
    Note("Pause");
    if (OnPause) OnPause();
  }

  struct TReport {
    int Row;
    std::int32_t Sent, Total;
  };
  std::vector<TTestRow> Rows;
  TCalls Calls;
  std::vector<TReport> Reports;
  std::deque<bool> RetryAnswers;
  std::function<void(int row, std::int32_t sent)> OnProgress;
  std::function<void(int row)> OnDone;
  std::function<void()> OnPause;

 private:
  void Note(std::string call) { Calls.push_back(std::move(call)); }
  bool FSending = false;
};

class DownloadRunTest : public TPortFixture {
 public:
  // Pictures of 1536 payload bytes each (three acknowledgements: after the
  // header, after 1024 bytes, at the end), each with its own pixels.
  void AddPicture(int width, int height, std::int32_t number, bool ticked = true) {
    FHost.Rows.push_back({Picture(width, height), ticked, number});
  }
  void AddBin(bool ticked = true) {
    FHost.Rows.push_back({pictures::CreateFileInfo(FDir.Write("data.bin", {1, 2, 3, 4})), ticked, 9});
  }
  TRunResult Run(TRunSettings settings = {true, true, true, 1024}) {
    return DownloadRun(FDevice, FHost, settings);
  }
  const Bytes& Payload(int row) const { return FHost.Rows[row].Entry->FPayload; }
  // The board has read everything the line holds: nothing is left on its
  // end. Stopping it then joins its thread, so what it read is counted.
  bool BoardReadTheLine() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int unread = 0;
    while (ioctl(FVirtual->BoardFd(), FIONREAD, &unread) == 0 && unread > 0 &&
           std::chrono::steady_clock::now() < deadline) {
      platform::Sleep(1);
    }
    return unread == 0;
  }
  std::vector<int> Percents() const {
    std::vector<int> percents;
    for (const auto& row : FHost.Rows) percents.push_back(row.Percent);
    return percents;
  }

  TRecordingHost FHost;
};

TEST_F(DownloadRunTest, PreconditionsEndTheRunInTheirOrder) {
  struct TCase {
    const char* Name;
    TRunSettings Settings;
    bool AnyTicked;
    TRunResult Result;
    TCalls Calls;
  };
  const std::vector<TCase> cases = {
      {"port closed comes first", {false, false}, false, TRunResult::PortClosed, {}},
      {"then the link test", {true, false}, false, TRunResult::NotTested, {}},
      {"nothing ticked after every progress is reset", {true, true}, false, TRunResult::NothingTicked,
       {"Reset 0", "Reset 1"}},
  };
  AddPicture(32, 24, 1);
  AddBin();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FHost.Calls.clear();
    for (auto& row : FHost.Rows) {
      row.Ticked = c.AnyTicked;
      row.Percent = 55;
    }
    EXPECT_EQ(Run(c.Settings), c.Result);
    EXPECT_EQ(FHost.Calls, c.Calls);
    EXPECT_FALSE(FHost.Sending());
  }
  EXPECT_EQ(Percents(), (std::vector<int>{0, 0}));
}

TEST_F(DownloadRunTest, TickedPicturesGoOutInOrderWithTheNumbersAtTheirTurn) {
  board::TBoard& board = StartEmulator({});
  AddPicture(32, 24, 3);
  AddPicture(24, 32, 4, false);
  AddBin();
  AddPicture(48, 16, 9);
  // The operator edits the last row's number while the first is sent; the
  // board gets the low 8 bits of 300.
  FHost.OnDone = [this](int row) {
    if (row == 0) FHost.Rows[3].Number = 300;
  };
  EXPECT_EQ(Run(), TRunResult::Finished);
  StopEmulator();

  EXPECT_EQ(FHost.Calls, (TCalls{"Reset 0", "Reset 1", "Reset 2", "Reset 3", "SetSending 1",
                                 "Focus 0", "Reset 0", "Start 0 attempt 1", "Done 0", "Pause",
                                 "Focus 3", "Reset 3", "Start 3 attempt 1", "Done 3", "Pause",
                                 "SetSending 0"}));
  EXPECT_EQ(Percents(), (std::vector<int>{100, 0, 0, 100}));
  ASSERT_EQ(board.Pictures().size(), 2u);
  ASSERT_EQ(board.Pictures().count(3), 1u);
  ASSERT_EQ(board.Pictures().count(44), 1u);
  EXPECT_TRUE(board.Pictures().at(3).Payload == Payload(0));
  EXPECT_TRUE(board.Pictures().at(44).Payload == Payload(3));
  EXPECT_EQ(board.Pictures().at(44).Width, 48);
  // Reports at 1024 and 1536 (multiples of 512) and the final one, each
  // naming the row in hand.
  std::vector<int> reportRows;
  for (const auto& report : FHost.Reports) reportRows.push_back(report.Row);
  EXPECT_EQ(reportRows, (std::vector<int>{0, 0, 0, 3, 3, 3}));
  EXPECT_EQ(FHost.Reports.back().Sent, 1536);
  EXPECT_EQ(FHost.Reports.back().Total, 1536);
}

TEST_F(DownloadRunTest, OnlyNonPictureRowsTickedSendsNothing) {
  board::TBoard& board = StartEmulator({});
  AddPicture(32, 24, 1, false);
  AddBin();
  EXPECT_EQ(Run(), TRunResult::Finished);
  StopEmulator();
  EXPECT_EQ(FHost.Calls, (TCalls{"Reset 0", "Reset 1", "SetSending 1", "SetSending 0"}));
  EXPECT_TRUE(board.Pictures().empty());
  EXPECT_EQ(board.PayloadBytes(), 0);
}

struct TRetryCase {
  const char* Name;
  bool Again;
  TRunResult Result;
  TCalls Tail;  // the calls from the failure on
  std::vector<int> Numbers;
  std::vector<int> Percents;
};

void PrintTo(const TRetryCase& c, std::ostream* out) { *out << c.Name; }

class DownloadRunRetry : public DownloadRunTest, public ::testing::WithParamInterface<TRetryCase> {};

// The board drops the acknowledgement after the first 1024 bytes of the
// second picture (its fifth); the run asks, then sends that picture again
// from its header or ends.
TEST_P(DownloadRunRetry, SecondOfThreeFails) {
  const TRetryCase& c = GetParam();
  board::TBoardOptions options;
  options.DropAck = 5;
  options.StallMs = kShortBoardStallMs;
  board::TBoard& board = StartEmulator(options);
  AddPicture(32, 24, 1);
  AddPicture(24, 32, 2);
  AddPicture(48, 16, 3);
  FHost.RetryAnswers = {c.Again};
  EXPECT_EQ(Run({true, true, true, 1024, kShortAckLimitMs}), c.Result);
  StopEmulator();

  const TCalls head = {"Reset 0", "Reset 1", "Reset 2", "SetSending 1", "Focus 0", "Reset 0",
                       "Start 0 attempt 1", "Done 0", "Pause", "Focus 1", "Reset 1", "Start 1 attempt 1",
                       "AskRetry 1"};
  TCalls expected = head;
  expected.insert(expected.end(), c.Tail.begin(), c.Tail.end());
  EXPECT_EQ(FHost.Calls, expected);
  EXPECT_EQ(Percents(), c.Percents);
  std::vector<int> numbers;
  for (const auto& [number, picture] : board.Pictures()) {
    numbers.push_back(number);
    EXPECT_TRUE(picture.Payload == Payload(number - 1)) << "picture " << number;
  }
  EXPECT_EQ(numbers, c.Numbers);
}

const TRetryCase kRetryCases[] = {
    {"OkSendsItAgainFromItsHeader", true, TRunResult::Finished,
     {"Focus 1", "Reset 1", "Start 1 attempt 2", "Done 1", "Pause", "Focus 2", "Reset 2", "Start 2 attempt 1",
      "Done 2", "Pause", "SetSending 0"},
     {1, 2, 3},
     {100, 100, 100}},
    {"CancelEndsTheRun", false, TRunResult::Cancelled, {"SetSending 0"}, {1}, {100, 67, 0}},
};

INSTANTIATE_TEST_SUITE_P(Answers, DownloadRunRetry, ::testing::ValuesIn(kRetryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The window's stop action, taken inside the first progress report of the
// first of two pictures.
TEST_F(DownloadRunTest, StopDuringAPictureEndsTheRunWithoutPause) {
  board::TBoard& board = StartEmulator({});
  AddPicture(64, 48, 1);  // 6144 bytes: six packets
  AddPicture(32, 24, 2);
  FHost.OnProgress = [this](int, std::int32_t) {
    FHost.SetSending(false);
    FDevice.StopSending();
  };
  EXPECT_EQ(Run(), TRunResult::Stopped);
  // The stop purges what the line still holds; whatever the board may still
  // read must count before the checks below.
  EXPECT_TRUE(BoardReadTheLine());
  StopEmulator();
  EXPECT_EQ(FHost.Calls, (TCalls{"Reset 0", "Reset 1", "SetSending 1", "Focus 0", "Reset 0",
                                 "Start 0 attempt 1", "SetSending 0", "SetSending 0"}));
  EXPECT_EQ(FHost.Reports.size(), 1u) << "no report after the stop";
  EXPECT_LE(board.PayloadBytes(), 1024) << "no packet after the one in progress";
  EXPECT_TRUE(board.Pictures().empty());
  EXPECT_EQ(Percents(), (std::vector<int>{17, 0}));
}

// A pause that can be cut short (the command line's Ctrl-C) ends the run
// before the next picture.
TEST_F(DownloadRunTest, StopDuringThePauseEndsTheRun) {
  board::TBoard& board = StartEmulator({});
  AddPicture(32, 24, 1);
  AddPicture(24, 32, 2);
  FHost.OnPause = [this] { FHost.SetSending(false); };
  EXPECT_EQ(Run(), TRunResult::Stopped);
  StopEmulator();
  EXPECT_EQ(FHost.Calls.back(), "SetSending 0");
  EXPECT_EQ(std::count(FHost.Calls.begin(), FHost.Calls.end(), "Focus 1"), 0);
  EXPECT_EQ(board.Pictures().size(), 1u);
}

TEST_F(DownloadRunTest, AHostThatThrowsLeavesTheSendingStateCleared) {
  StartEmulator({});
  AddPicture(32, 24, 1);
  FHost.OnProgress = [](int, std::int32_t) { throw std::runtime_error("shown by the window"); };
  EXPECT_THROW(Run(), std::runtime_error);
  EXPECT_FALSE(FHost.Sending());
  EXPECT_EQ(FHost.Calls.back(), "SetSending 0");
}

TEST(ProgressPercent, CeilingOfTheShare) {
  struct TCase {
    const char* Name;
    std::int32_t Sent, Total;
    int Percent;
  };
  const TCase cases[] = {
      {"nothing yet", 0, 1536, 0},
      {"a third rounds up", 1, 3, 34},
      {"first packet of 320x240", 1024, 153600, 1},
      {"last packet short of the end", 1535, 1536, 100},
      {"whole", 153600, 153600, 100},
      {"empty payload counts as whole", 0, 0, 100},
      {"800x600 whole", 960000, 960000, 100},
      {"the product wraps as a 32-bit integer", 30000000, 30000000, -43},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ProgressPercent(c.Sent, c.Total), c.Percent);
  }
}

}  // namespace
}  // namespace lcdpic::download
