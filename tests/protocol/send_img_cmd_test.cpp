// The picture transfer over a real pseudo-terminal: what reaches the board,
// where the tool waits for acknowledgements, what it reports, and how it
// ends (and says why) when the board misbehaves, the operator stops, the
// line stops taking bytes or dies.
#include "protocol/send_img_cmd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>

#include "platform/core_affinity.h"
#include "platform/process_messages.h"
#include "platform/serial_device.h"
#include "serial/comm.h"
#include "serial/comm_threads.h"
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

// Records the message boxes shown while it lives.
class SendImgTest : public TPortFixture {
 public:
  void Prepare(int width, int height, bool waitBack, std::int32_t packet) {
    FEntry = Picture(width, height);
    FCommand = std::make_unique<TSendImgCmd>(FDevice);
    FCommand->FFileInfo = AsImg(FEntry);
    FCommand->FImgIndex = 7;
    FCommand->FWaitBack = waitBack;
    FCommand->FSendLen = packet;
    FCommand->FOnProgress = [this](std::int32_t sent, std::int32_t total) {
      FProgress.emplace_back(sent, total);
    };
  }
  const Bytes& Payload() const { return FEntry->FPayload; }

  // The port opened on a new line, for an emulator of its own.
  void FreshLine() {
    FCommand.reset();
    StopEmulator();
    FDevice.ClosePort();
    board::TLineSetupError error;
    FVirtual = board::TVirtualBoard::OnPty({"", false}, &error);
    ASSERT_TRUE(FVirtual) << error.Os.text;
    ASSERT_TRUE(FDevice.OpenPort(FVirtual->PortPath()));
  }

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

TEST_F(SendImgTest, AnAcknowledgementHandledWhileThePacketDrainsCompletesIt) {
  Prepare(128, 256, true, kLongDrainPacket);  // two packets of 32768
  std::atomic<bool> earlyHandled{false};
  // The header is acknowledged with 0x88, so 0x77 in FStep means the first
  // block's reply was handled, and the board reads no more until it was:
  // the writer is still blocked on the first packet, its drain wait still
  // running. The board then acknowledges every block as it comes.
  TMessageHook hook([&] {
    if (FCommand->FStep == protocol::kStepAck77) earlyHandled = true;
  });
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11)) return;
    b.Write({0x88});
    if (!b.ReadExactly(1024)) return;
    b.Write({0x77});
    if (!WaitFor(earlyHandled)) return;
    for (int block = 1; block < 2 * kLongDrainPacket / 1024; ++block) {
      if (!b.ReadExactly(1024)) return;
      b.Write({0x77});
    }
  });

  EXPECT_TRUE(FCommand->Execute()) << FCommand->Failure().Text();
  board.Join();
  EXPECT_TRUE(earlyHandled.load());
  EXPECT_EQ(FCommand->Failure().Kind, protocol::TFailureKind::None);
  const Bytes received = board.Received();
  ASSERT_EQ(received.size(), 11 + Payload().size());
  EXPECT_TRUE(Bytes(received.begin() + 11, received.end()) == Payload());
  EXPECT_EQ(FProgress, (TProgress{{32768, 65536}, {65536, 65536}, {65536, 65536}}));
}

TEST_F(SendImgTest, StopWakesAWriterBlockedOnALineThatStoppedReading) {
  Prepare(128, 256, false, kLongDrainPacket);
  std::atomic<bool> midPacket{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> returned{false};
  Bytes rest;
  TMessageHook hook([&] {
    if (midPacket && !stopped) {
      FDevice.StopSending();
      stopped = true;
    }
  });
  // The board reads nothing more until Execute has returned: only a writer
  // that gives up its block on the stop lets it return.
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11) || !b.ReadExactly(1000)) return;
    midPacket = true;
    if (!WaitFor(returned, 30s)) return;
    rest = b.ReadUntilQuiet(500ms);
  });

  const bool result = FCommand->Execute();
  returned = true;
  board.Join();
  EXPECT_TRUE(result) << "a stop is no failure";
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(FCommand->Failure().Kind, protocol::TFailureKind::Stopped);
  EXPECT_LT(rest.size(), std::size_t{kLongDrainPacket - 1000}) << "the rest of the packet is given up";
  EXPECT_TRUE(FProgress.empty()) << "a packet given up is not counted, and no final report";
  EXPECT_TRUE(FDevice.StopRequested());
}

TEST_F(SendImgTest, ALineThatAcceptsNothingFailsThePictureWithoutChecking) {
  Prepare(128, 256, false, kLongDrainPacket);
  std::atomic<bool> returned{false};
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (b.ReadExactly(11)) WaitFor(returned, 30s);  // and never reads again
  });
  bool result = true;
  const long long ms = TimeMs([&] { result = FCommand->Execute(); });
  returned = true;
  board.Join();
  EXPECT_FALSE(result);
  EXPECT_EQ(FCommand->Failure().Text(), "the line accepted nothing for 2000 ms");
  EXPECT_GE(ms, 2000);
  EXPECT_TRUE(FProgress.empty());
}

struct TUnansweredCase {
  const char* Name;
  Bytes Answer;  // the board's only reply, to the header
  const char* Text;
  std::uint32_t AckLimitMs;  // the tool's own for the one case that proves it
};

void PrintTo(const TUnansweredCase& c, std::ostream* out) { *out << c.Name; }

class SendImgUnanswered : public SendImgTest, public ::testing::WithParamInterface<TUnansweredCase> {};

TEST_P(SendImgUnanswered, TheFailureSaysWhatTheBoardDid) {
  const TUnansweredCase& c = GetParam();
  Prepare(32, 48, true, 1024);
  FCommand->FAckLimitMs = c.AckLimitMs;
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11)) return;
    b.Write({0x77});
    if (!b.ReadExactly(1024)) return;
    b.Write(c.Answer);
  });
  bool result = true;
  const long long ms = TimeMs([&] { result = FCommand->Execute(); });
  board.Join();
  EXPECT_FALSE(result);
  EXPECT_GE(ms, static_cast<long long>(c.AckLimitMs));
  EXPECT_EQ(FCommand->Failure().Text(), c.Text);
}

const TUnansweredCase kUnansweredCases[] = {
    {"Silent", {}, "no acknowledgement within 2000 ms after byte 1024 of 3072", protocol::kAckTimeoutMs},
    // Long enough for the stray bytes to arrive on a busy machine: the wait
    // runs to its limit either way.
    {"StrayBytes", {0x55, 0x66}, "the board answered with stray bytes 0x55 0x66", 600},
};

INSTANTIATE_TEST_SUITE_P(Boards, SendImgUnanswered, ::testing::ValuesIn(kUnansweredCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TBlockCase {
  const char* Name;
  Bytes Block;
  std::uint8_t Step;  // FStep after the block, from kStepWaiting
};

// The board's reply ends what it sends: only a block whose last byte (flow
// control aside) is an acknowledgement byte holds one, whatever else it
// carries ahead of it.
TEST_F(SendImgTest, OnlyABlockEndingInAnAcknowledgementHoldsOne) {
  Prepare(4, 4, true, 1024);
  const TBlockCase cases[] = {
      {"ack alone", {0x77}, protocol::kStepAck77},
      {"stray bytes, then the ack", {0x00, 0x55, 0xFF, 0x99}, protocol::kStepAck99},
      {"the last ack decides", {0x13, 0x88, 0x77}, protocol::kStepAck77},
      {"flow control after the ack", {0x88, 0x11}, protocol::kStepAck88},
      {"noise holding an ack byte", {0x55, 0x77, 0x66}, protocol::kStepWaiting},
      {"an ack byte followed by noise", {0x99, 0x00}, protocol::kStepWaiting},
      {"no ack", {0x55, 0x66, 0xAA}, protocol::kStepWaiting},
      {"flow control only", {0x13}, protocol::kStepWaiting},
      {"empty", {}, protocol::kStepWaiting},
  };
  for (const TBlockCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FCommand->FStep = protocol::kStepWaiting;
    FCommand->DoReceive(FDevice.GetComm(), c.Block.data(), static_cast<std::uint16_t>(c.Block.size()));
    EXPECT_EQ(FCommand->FStep, c.Step);
  }
}

TEST_F(SendImgTest, StrayBytesAheadOfEveryAcknowledgementLetThePictureThrough) {
  Prepare(32, 48, true, 1024);
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11)) return;
    for (const std::size_t size : {1024, 1024, 1024}) {
      // Noise holding acknowledgement bytes, then the reply in the same read.
      b.Write({0x55, 0x77, 0x66, 0x77});
      if (!b.ReadExactly(size)) return;
    }
    b.Write({0x00, 0x99, 0x55, 0x77});
  });
  EXPECT_TRUE(FCommand->Execute()) << FCommand->Failure().Text();
  board.Join();
  EXPECT_EQ(FProgress.back(), std::make_pair(3072, 3072));
}

using TVirtualBoardCloser = std::function<void()>;

struct TSlipCase {
  const char* Name;
  std::function<void(TScriptBoard&, TVirtualBoardCloser)> Script;
  protocol::TFailureKind Kind;
  std::int32_t Sent;  // where the picture stood when it failed
};

void PrintTo(const TSlipCase& c, std::ostream* out) { *out << c.Name; }

class SendImgSlip : public SendImgTest, public ::testing::WithParamInterface<TSlipCase> {};

// A picture counts as sent only when the acknowledgements add up and the
// line stays up, without a further one, for a moment after the last: noise
// that passes for an acknowledgement shows up as one too many, and a board
// that drops the line at the end never got the picture whole.
TEST_P(SendImgSlip, AnAcknowledgementTooManyOrALineLostAtTheEndFailsThePicture) {
  const TSlipCase& c = GetParam();
  Prepare(32, 48, true, 1024);  // three blocks: four acknowledgements
  // Whatever the board does after the last acknowledgement lands within
  // the settle time, however busy the machine; each case ends it early.
  FCommand->FSettleLatencyMs = 10000;
  TScriptBoard& board = StartScript([&](TScriptBoard& b) { c.Script(b, [this] { FVirtual->Close(); }); });
  const bool result = FCommand->Execute();
  board.Join();
  EXPECT_FALSE(result);
  EXPECT_EQ(FCommand->Failure().Kind, c.Kind) << FCommand->Failure().Text();
  if (c.Kind == protocol::TFailureKind::ExtraAck) {
    EXPECT_EQ(FCommand->Failure().Sent, c.Sent);
  }
  EXPECT_LT(std::count(FProgress.begin(), FProgress.end(), std::make_pair(3072, 3072)), 2) << "no final report";
}

// Acknowledges the header and every block, as a good board does.
bool AckAll(TScriptBoard& b) {
  if (!b.ReadExactly(11)) return false;
  b.Write({0x77});
  for (int block = 0; block < 3; ++block) {
    if (!b.ReadExactly(1024)) return false;
    b.Write({0x77});
  }
  return true;
}

const TSlipCase kSlipCases[] = {
    {"TwoForOneBlockInOneRead",
     [](TScriptBoard& b, TVirtualBoardCloser) {
       if (!b.ReadExactly(11)) return;
       b.Write({0x77});
       if (!b.ReadExactly(1024)) return;
       b.Write({0x77, 0x77});
     },
     protocol::TFailureKind::ExtraAck, 1024},
    {"NoiseEndingInAnAckByteRunsOneAhead",
     [](TScriptBoard& b, TVirtualBoardCloser) {
       if (!b.ReadExactly(11)) return;
       b.Write({0x55, 0x77});  // noise the tool takes for the header's reply
       if (!b.ReadExactly(1024)) return;
       b.Write({0x77});  // the header's real one, read as the first block's
       for (int block = 1; block < 3; ++block) {
         if (!b.ReadExactly(1024)) return;
         b.Write({0x77});
       }
       b.Write({0x77});  // the last block's: one too many
     },
     protocol::TFailureKind::ExtraAck, 3072},
    {"AnotherAckAfterTheLast",
     [](TScriptBoard& b, TVirtualBoardCloser) {
       if (!AckAll(b)) return;
       std::this_thread::sleep_for(5ms);
       b.Write({0x88});
     },
     protocol::TFailureKind::ExtraAck, 3072},
    {"TheLineGoesAwayAfterTheLast",
     [](TScriptBoard& b, TVirtualBoardCloser hangUp) {
       if (AckAll(b)) hangUp();
     },
     protocol::TFailureKind::PortLost, 3072},
};

INSTANTIATE_TEST_SUITE_P(Boards, SendImgSlip, ::testing::ValuesIn(kSlipCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TChatterCase {
  const char* Name;
  // What the board writes once it has the last block, a few ms apart; the
  // first write begins with its last acknowledgement.
  std::vector<Bytes> Writes;
  protocol::TFailureKind Kind;  // None: the picture counts as sent
  Bytes Named;                  // the bytes the failure names
};

void PrintTo(const TChatterCase& c, std::ostream* out) { *out << c.Name; }

class SendImgChatter : public SendImgTest, public ::testing::WithParamInterface<TChatterCase> {};

// After its last acknowledgement the board may go on talking: chatter
// without an acknowledgement value lets the picture through, and one more
// acknowledgement value in it fails the picture with the slipped count,
// however the reads split. The failure names what came after the last
// acknowledgement, never the acknowledgement.
TEST_P(SendImgChatter, TheLastAcknowledgementIsJudgedByWhatTheBoardSent) {
  const TChatterCase& c = GetParam();
  Prepare(32, 48, true, 1024);
  // The acknowledgement too many lands within the settle time, however
  // busy the machine; the slip ends it early.
  if (c.Kind != protocol::TFailureKind::None) FCommand->FSettleLatencyMs = 10000;
  TScriptBoard& board = StartScript([&](TScriptBoard& b) {
    if (!b.ReadExactly(11)) return;
    b.Write({0x77});
    for (int block = 0; block < 3; ++block) {
      if (!b.ReadExactly(1024)) return;
      if (block < 2) b.Write({0x77});
    }
    for (std::size_t i = 0; i < c.Writes.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(3ms);
      b.Write(c.Writes[i]);
    }
  });
  const bool result = FCommand->Execute();
  board.Join();
  EXPECT_EQ(result, c.Kind == protocol::TFailureKind::None) << FCommand->Failure().Text();
  EXPECT_EQ(FCommand->Failure().Kind, c.Kind) << FCommand->Failure().Text();
  EXPECT_EQ(FCommand->Failure().Bytes, c.Named);
  if (c.Kind == protocol::TFailureKind::ExtraAck) {
    EXPECT_EQ(FCommand->Failure().Sent, 3072);
    EXPECT_NE(FCommand->Failure().Text().find("(the count slipped)"), std::string::npos);
  }
}

const TChatterCase kChatterCases[] = {
    {"ChatterInTheSameWrite", {{0x77, 0x00, 0x55, 0xAA, 0x10, 0xFE}}, protocol::TFailureKind::None, {}},
    {"ChatterLater", {{0x77}, {0x00, 0x55, 0xAA, 0x10, 0xFE}}, protocol::TFailureKind::None, {}},
    {"NoiseAheadThenChatter", {{0x00, 0x55, 0x77}, {0x10, 0xFE}}, protocol::TFailureKind::None, {}},
    {"NoiseAheadAndChatterInOneRead", {{0x00, 0x55, 0x77, 0x10, 0xFE}}, protocol::TFailureKind::None, {}},
    {"DoubledInTheSameWrite", {{0x77, 0x77}}, protocol::TFailureKind::ExtraAck, {0x77}},
    {"DoubledLater", {{0x77}, {0x77}}, protocol::TFailureKind::ExtraAck, {0x77}},
    {"ChatterHoldingAnAck", {{0x77, 0x00, 0x55, 0x99, 0x10}}, protocol::TFailureKind::ExtraAck,
     {0x00, 0x55, 0x99, 0x10}},
    {"ChatterHoldingAnAckLater", {{0x77, 0x00}, {0x55, 0x88}}, protocol::TFailureKind::ExtraAck, {0x00, 0x55, 0x88}},
};

INSTANTIATE_TEST_SUITE_P(Boards, SendImgChatter, ::testing::ValuesIn(kChatterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whether the emulator's noise for one picture of `total` bytes under these
// options holds an acknowledgement byte; the board is repeatable by its seed.
bool NoiseHoldsAnAck(const board::TBoardOptions& options, const Bytes& header, std::size_t total) {
  board::TBoard board(options);
  bool holds = false;
  board.Events.OnReply = [&](board::TReplyKind kind, const Bytes& bytes, bool) {
    if (kind != board::TReplyKind::Garbage) return;
    for (const std::uint8_t byte : bytes) holds = holds || protocol::IsAck(byte);
  };
  const Bytes payload(total, 0x42);
  board.Feed(header.data(), header.size(), 0);
  board.Feed(payload.data(), payload.size(), 1);
  return holds;
}

// The emulator's noise (bursts that hold acknowledgement bytes, 150 ms ahead
// of each reply) with its line closed during the last block: whatever the
// noise, the picture fails; without the hang-up it goes through whole.
TEST_F(SendImgTest, NoiseWithAHangUpNeverPassesForASentPicture) {
  constexpr std::int32_t kTotal = 32 * 48 * 2;
  const Bytes header = {0xAA, 0x06, 0x07, 32, 0, 48, 0, 0xCC, 0x33, 0xC3, 0x3C};
  board::TBoardOptions noisy;
  noisy.Garbage = true;
  // The first seeds whose noise holds acknowledgement bytes, the noise the
  // tool once took for replies.
  std::vector<std::uint32_t> seeds;
  for (noisy.GarbageSeed = 1; seeds.size() < 3 && noisy.GarbageSeed < 1000; ++noisy.GarbageSeed) {
    if (NoiseHoldsAnAck(noisy, header, kTotal)) seeds.push_back(noisy.GarbageSeed);
  }
  ASSERT_EQ(seeds.size(), 3u);
  for (const std::uint32_t seed : seeds) {
    for (const bool hangUp : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (hangUp ? ", hang-up" : ""));
      // A fresh line for every run: a hang-up ends the old one.
      ASSERT_NO_FATAL_FAILURE(FreshLine());

      board::TBoardOptions options;
      options.Garbage = true;
      options.GarbageSeed = seed;
      options.HangupAfter = hangUp ? kTotal - 100 : -1;
      board::TBoard& board = StartEmulator(options);
      FProgress.clear();
      Prepare(32, 48, true, 1024);
      const bool result = FCommand->Execute();
      StopEmulator();
      if (hangUp) {
        EXPECT_FALSE(result);
        EXPECT_EQ(board.Pictures().count(7), 0u);
      } else {
        EXPECT_TRUE(result) << FCommand->Failure().Text();
        ASSERT_EQ(board.Pictures().count(7), 1u);
        EXPECT_TRUE(board.Pictures().at(7).Payload == Payload());
      }
    }
  }
}

// The emulator's chatter option, a few runs of each: chatter in the same
// write as the last acknowledgement or a moment later, the picture whole,
// never fails it; a second acknowledgement in the chatter always does.
TEST_F(SendImgTest, TheEmulatorsChatterAfterItsLastAcknowledgement) {
  struct TCase {
    const char* Name;
    Bytes Chatter;
    int DelayMs;
    bool Passes;
  };
  const TCase cases[] = {
      {"chatter in the same write", {0x00, 0x55, 0xAA, 0x10, 0xFE}, 0, true},
      {"chatter 2 ms later", {0x00, 0x55, 0xAA, 0x10, 0xFE}, 2, true},
      {"a second acknowledgement in the same write", {0x77}, 0, false},
      {"a second acknowledgement 2 ms later", {0x00, 0x77}, 2, false},
  };
  constexpr int kRuns = 4;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh board for every case: an emulator starts once.
    ASSERT_NO_FATAL_FAILURE(FreshLine());
    board::TBoardOptions options;
    options.Chatter = c.Chatter;
    options.ChatterDelayMs = c.DelayMs;
    board::TBoard& board = StartEmulator(options);
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      FCommand.reset();  // the old command would take the new one's replies with it
      Prepare(32, 48, true, 1024);
      // However busy the machine, the second acknowledgement comes within
      // the settle time; the slip ends it early.
      if (!c.Passes) FCommand->FSettleLatencyMs = 2000;
      const bool result = FCommand->Execute();
      ASSERT_EQ(board.Pictures().count(7), 1u);
      EXPECT_TRUE(board.Pictures().at(7).Payload == Payload());
      if (c.Passes) {
        EXPECT_TRUE(result) << FCommand->Failure().Text();
      } else {
        EXPECT_FALSE(result);
        EXPECT_EQ(FCommand->Failure().Kind, protocol::TFailureKind::ExtraAck) << FCommand->Failure().Text();
        EXPECT_EQ(FCommand->Failure().Sent, 3072);
      }
    }
    StopEmulator();
  }
}

// While a picture goes out, acknowledgements are handed over byte by byte
// and the reader, the writer and the waiting thread share one core; after
// it, the echo is gathered again and every thread may run where it could.
TEST_F(SendImgTest, TheLineRunsInTransferModeOnlyWhileAPictureIsSent) {
  Prepare(32, 48, true, 1024);
  const platform::CoreMask cores = platform::CallerCores();
  StartEmulator({});
  serial::TComm& comm = *FDevice.GetComm();
  ASSERT_NE(comm.ReadThread(), nullptr);
  std::set<std::uint32_t> intervals;
  std::set<int> callerCoreCounts;
  bool threadsBeside = true;
  TMessageHook hook([&] {
    intervals.insert(comm.ReadIntervalTimeout());
    const platform::CoreMask caller = platform::CallerCores();
    callerCoreCounts.insert(caller.Count());
    threadsBeside = threadsBeside && comm.ReadThread()->Cores() == caller && comm.WriteThread()->Cores() == caller;
  });
  EXPECT_TRUE(FCommand->Execute()) << FCommand->Failure().Text();
  EXPECT_EQ(intervals, (std::set<std::uint32_t>{platform::kReadIntervalImmediate}));
  EXPECT_EQ(callerCoreCounts, (std::set<int>{1}));
  EXPECT_TRUE(threadsBeside);

  EXPECT_EQ(comm.ReadIntervalTimeout(), serial::kBoardReadIntervalMs) << "the link test's echo is gathered again";
  EXPECT_EQ(platform::CallerCores(), cores);
  EXPECT_EQ(comm.ReadThread()->Cores(), cores);
  EXPECT_EQ(comm.WriteThread()->Cores(), cores);
  StopEmulator();
}

class SendImgHangUp : public SendImgTest, public ::testing::WithParamInterface<bool> {
};

TEST_P(SendImgHangUp, ALineThatDiesMidPictureFailsThePictureWithoutHanging) {
  board::TBoardOptions options;
  options.HangupAfter = 5000;
  StartEmulator(options);
  Prepare(320, 240, GetParam(), 1024);
  bool result = true;
  const long long ms = TimeMs([&] { result = FCommand->Execute(); });
  EXPECT_FALSE(result);
  EXPECT_LE(ms, 10000);
  // Not a time-out: the hang-up itself ends the picture, and no raw post
  // error is reported for it.
  ExpectLostWithLinesReason(FCommand->Failure());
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
