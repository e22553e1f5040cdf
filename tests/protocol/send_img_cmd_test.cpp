// The picture transfer over a real pseudo-terminal: what reaches the board,
// where the tool waits for acknowledgements, what it reports, and how it
// ends when the board misbehaves, the operator stops or the line dies.
#include "protocol/send_img_cmd.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/process_messages.h"
#include "port_fixture.h"

namespace lcdpic::testing {
namespace {

using protocol::TSendImgCmd;
using TProgress = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Waits, on the board's thread, for something the tool's thread does.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Restores the previous hook when the test ends.
class TMessageHook {
 public:
  explicit TMessageHook(std::function<void()> hook)
      : FPrevious(platform::SetProcessMessagesHook(std::move(hook))) {}
  ~TMessageHook() { platform::SetProcessMessagesHook(FPrevious); }

 private:
  std::function<void()> FPrevious;
};

class SendImgTest : public TPortFixture {
 public:
  void Prepare(int width, int height, bool waitBack, std::int32_t packet) {
    FEntry = Picture(width, height);
    FEntry->FNode = &FRow;
    FCommand = std::make_unique<TSendImgCmd>(FDevice);
    FCommand->FFileInfo = AsImg(FEntry);
    FCommand->FImgIndex = 7;
    FCommand->FWaitBack = waitBack;
    FCommand->FSendLen = packet;
    FCommand->FOnProgress = [this](void* row, std::int32_t sent, std::int32_t total) {
      EXPECT_EQ(row, &FRow) << "reports name the entry's row";
      FProgress.emplace_back(sent, total);
    };
  }
  const Bytes& Payload() const { return FEntry->FPayload; }

  int FRow = 0;
  std::unique_ptr<pictures::TFileInfo> FEntry;
  std::unique_ptr<TSendImgCmd> FCommand;
  TProgress FProgress;
};

struct TWaitCase {
  const char* Name;
  int Width, Height;
  bool WaitBack;
  std::int32_t Packet;
  Bytes Header;
  std::vector<std::size_t> Waits;  // payload offsets where the tool must wait
  TProgress Progress;
};

void PrintTo(const TWaitCase& c, std::ostream* out) { *out << c.Name; }

// The board acknowledges exactly at the given payload offsets, and notes
// every time the tool sent past an offset before its acknowledgement.
struct TAckBoard {
  std::vector<std::size_t> Acked;
  int Early = 0;

  std::function<void(TScriptBoard&)> Script(std::vector<std::size_t> waits, std::size_t total) {
    return [this, waits, total](TScriptBoard& b) {
      if (!b.ReadExactly(11)) return;
      std::size_t received = 0;
      for (const std::size_t point : waits) {
        if (point > received && !b.ReadExactly(point - received)) return;
        received = point;
        if (!b.QuietFor(5ms)) ++Early;
        Acked.push_back(point);
        b.Write({0x77});
      }
      if (total > received) b.ReadExactly(total - received);
    };
  }
};

std::vector<std::size_t> EveryBlockUpTo(std::size_t total) {
  std::vector<std::size_t> at;
  for (std::size_t sent = 0; sent < total; sent += 1024) at.push_back(sent);
  at.push_back(total);
  return at;
}

TProgress EveryBlockReport(std::int32_t total) {
  TProgress reports;
  for (std::int32_t sent = 1024; sent <= total; sent += 1024) reports.emplace_back(sent, total);
  reports.emplace_back(total, total);
  return reports;
}

class SendImgWaits : public SendImgTest, public ::testing::WithParamInterface<TWaitCase> {};

TEST_P(SendImgWaits, WireWaitsAndReports) {
  const TWaitCase& c = GetParam();
  Prepare(c.Width, c.Height, c.WaitBack, c.Packet);
  TAckBoard acks;
  TScriptBoard& board = StartScript(acks.Script(c.Waits, Payload().size()));

  EXPECT_TRUE(FCommand->Execute());
  board.Join();

  const Bytes received = board.Received();
  ASSERT_GE(received.size(), 11u);
  EXPECT_EQ(Bytes(received.begin(), received.begin() + 11), c.Header);
  EXPECT_TRUE(Bytes(received.begin() + 11, received.end()) == Payload()) << "payload not byte-exact";
  EXPECT_EQ(acks.Acked, c.Waits);
  EXPECT_EQ(acks.Early, 0) << "bytes were sent before an acknowledgement came";
  EXPECT_EQ(FProgress, c.Progress);
}

const TWaitCase kWaitCases[] = {
    {"Picture320x240", 320, 240, true, 1024,
     {0xAA, 0x06, 0x07, 0x40, 0x01, 0xF0, 0x00, 0xCC, 0x33, 0xC3, 0x3C},
     EveryBlockUpTo(153600), EveryBlockReport(153600)},
    {"Example1500Bytes", 25, 30, true, 1024,
     {0xAA, 0x06, 0x07, 25, 0, 30, 0, 0xCC, 0x33, 0xC3, 0x3C},
     {0, 1024, 1500}, {{1024, 1500}, {1500, 1500}}},
    {"Packet512WaitsOnlyAtBlocksAndEnd", 25, 50, true, 512,
     {0xAA, 0x06, 0x07, 25, 0, 50, 0, 0xCC, 0x33, 0xC3, 0x3C},
     {0, 1024, 2048, 2500}, {{512, 2500}, {1024, 2500}, {1536, 2500}, {2048, 2500}, {2500, 2500}}},
    {"NoCheckingNoWaits", 25, 30, false, 1024,
     {0xAA, 0x06, 0x07, 25, 0, 30, 0, 0xCC, 0x33, 0xC3, 0x3C},
     {}, {{1024, 1500}, {1500, 1500}}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, SendImgWaits, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class SendImgAckByte : public SendImgTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(SendImgAckByte, AnyAcknowledgementByteLetsTheTransferGoOn) {
  board::TBoardOptions options;
  options.AckByte = GetParam();
  board::TBoard& board = StartEmulator(options);
  Prepare(32, 48, true, 1024);
  EXPECT_TRUE(FCommand->Execute());
  StopEmulator();
  ASSERT_EQ(board.Pictures().count(7), 1u);
  EXPECT_TRUE(board.Pictures().at(7).Payload == Payload());
  EXPECT_EQ(FProgress.back(), std::make_pair(3072, 3072));
}

INSTANTIATE_TEST_SUITE_P(Codes, SendImgAckByte, ::testing::Values(0x88, 0x99),
                         [](const auto& info) { return info.param == 0x88 ? "Ack88" : "Ack99"; });

// Packets larger than the pseudo-terminal buffers: the writer cannot finish
// one until the board reads it, so the board decides how long a drain lasts.
constexpr std::int32_t kLongDrainPacket = 32768;

TEST_F(SendImgTest, AnAcknowledgementHandledDuringADrainDoesNotEndTheNextWait) {
  Prepare(128, 256, true, kLongDrainPacket);  // two packets of 32768
  std::atomic<bool> earlyHandled{false};
  Bytes trailing{0};
  // The header is acknowledged with 0x88, so seeing 0x77 in FStep means the
  // early reply was handled, inside the drain of the first packet.
  TMessageHook hook([&] {
    if (FCommand->FStep == protocol::kStepAck77) earlyHandled = true;
  });
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11)) return;
    b.Write({0x88});
    if (!b.ReadExactly(1000)) return;
    b.Write({0x77});
    if (!WaitFor(earlyHandled)) return;
    if (!b.ReadExactly(kLongDrainPacket - 1000)) return;
    trailing = b.ReadUntilQuiet(3000ms);
  });

  bool result = true;
  const long long ms = TimeMs([&] { result = FCommand->Execute(); });
  board.Join();
  EXPECT_TRUE(earlyHandled.load());
  EXPECT_FALSE(result);
  EXPECT_GE(ms, 2000) << "the wait after the first packet must run its full limit";
  EXPECT_LE(ms, 15000);
  EXPECT_TRUE(trailing.empty()) << "nothing may follow an unacknowledged packet";
  EXPECT_EQ(FProgress, (TProgress{{32768, 65536}})) << "no final report after a time-out";
}

TEST_F(SendImgTest, StopDuringADrainFinishesThatPacketAndReportsNoEnd) {
  Prepare(128, 256, false, kLongDrainPacket);
  std::atomic<bool> midPacket{false};
  std::atomic<bool> stopped{false};
  Bytes rest;
  TMessageHook hook([&] {
    if (midPacket && !stopped) {
      FDevice.StopSending();
      stopped = true;
    }
  });
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11) || !b.ReadExactly(1000)) return;
    midPacket = true;
    if (!WaitFor(stopped)) return;
    rest = b.ReadUntilQuiet(1000ms);
  });

  EXPECT_TRUE(FCommand->Execute());
  board.Join();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(rest.size(), std::size_t{kLongDrainPacket - 1000}) << "the packet in progress completes, no other";
  EXPECT_EQ(FProgress, (TProgress{{32768, 65536}}));
  EXPECT_TRUE(FDevice.FStopFlag);
}

class SendImgHangUp : public SendImgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendImgHangUp, ALineThatDiesMidPictureFailsThePictureWithoutHanging) {
  board::TBoardOptions options;
  options.HangupAfter = 5000;
  StartEmulator(options);
  Prepare(320, 240, GetParam(), 1024);
  bool result = true;
  const long long ms = TimeMs([&] { result = FCommand->Execute(); });
  EXPECT_FALSE(result);
  EXPECT_LE(ms, 10000);
  StopEmulator();
  EXPECT_EQ(FLineResult.End, board::TLineResult::TEnd::HungUp);
  ASSERT_FALSE(FProgress.empty());
  EXPECT_LT(FProgress.back().first, 153600) << "no final report";
}

INSTANTIATE_TEST_SUITE_P(Checking, SendImgHangUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithChecking" : "WithoutChecking"; });

TEST_F(SendImgTest, RefusesWithoutEntryOrPacketSizeAndSendsNothing) {
  struct TCase {
    const char* Name;
    bool NoEntry;
    std::int32_t Packet;
  };
  for (const TCase& c : {TCase{"no entry", true, 1024}, TCase{"packet size 0", false, 0}}) {
    SCOPED_TRACE(c.Name);
    Prepare(4, 4, true, c.Packet);
    if (c.NoEntry) FCommand->FFileInfo = nullptr;
    TScriptBoard& board = StartScript([](TScriptBoard& b) { b.ReadUntilQuiet(300ms); });
    EXPECT_FALSE(FCommand->Execute());
    board.Join();
    EXPECT_TRUE(board.Received().empty());
    EXPECT_TRUE(FProgress.empty());
  }
}

}  // namespace
}  // namespace lcdpic::testing
