// The link test over a real pseudo-terminal, against boards that echo,
// echo wrongly, answer short, not at all, or hang up.
#include "protocol/com_test_cmd.h"

#include <gtest/gtest.h>

#include "port_fixture.h"
#include "serial/comm_threads.h"

namespace lcdpic::testing {
namespace {

using protocol::TComTestCmd;
using protocol::TFailureKind;

constexpr std::uint32_t kShortEchoLimitMs = 100;

struct TLinkCase {
  const char* Name;
  // Plays the board; null: no board at all.
  std::function<void(TPortFixture&)> Board;
  bool Passes;
  long long MinMs, MaxMs;  // generous: only "at once" and "about a second" are told apart
  // (a second of whole milliseconds can measure 999 from outside)
  TFailureKind Failure;
  // The tool's own limit for the one case that proves it; short elsewhere.
  std::uint32_t EchoLimitMs = kShortEchoLimitMs;
};

void PrintTo(const TLinkCase& c, std::ostream* out) { *out << c.Name; }

class LinkTest : public TPortFixture, public ::testing::WithParamInterface<TLinkCase> {};

void Reply(TPortFixture& fixture, Bytes reply) {
  fixture.StartScript([reply](TScriptBoard& board) {
    if (board.ReadExactly(7)) board.Write(reply);
  });
}

TEST_P(LinkTest, Outcome) {
  const TLinkCase& c = GetParam();
  if (c.Board) c.Board(*this);
  TComTestCmd command(FDevice);
  command.FLcdSizeCode = 3;
  command.FEchoLimitMs = c.EchoLimitMs;
  bool passed = false;
  const long long ms = TimeMs([&] { passed = command.Execute(); });
  EXPECT_EQ(passed, c.Passes);
  EXPECT_GE(ms, c.MinMs);
  EXPECT_LE(ms, c.MaxMs);
  EXPECT_EQ(command.Failure().Kind, c.Failure) << command.Failure().Text();
  if (c.Failure == TFailureKind::PortLost) {
    ExpectLostWithLinesReason(command.Failure());
  } else {
    EXPECT_FALSE(command.Failure().Cause) << "no system failure behind " << command.Failure().Text();
  }
}

constexpr long long kAboutASecond = 990;
constexpr long long kAboutTheShortLimit = kShortEchoLimitMs - 1;

const TLinkCase kLinkCases[] = {
    {"EmulatorEchoes", [](TPortFixture& f) { f.StartEmulator({}); }, true, 0, 900, TFailureKind::None},
    {"WrongEchoFailsAsSoonAsHandled",
     [](TPortFixture& f) {
       board::TBoardOptions options;
       options.WrongEcho = true;
       f.StartEmulator(options);
     },
     false, 0, 900, TFailureKind::WrongEcho},
    {"OnlyIndexTwoIsRead", [](TPortFixture& f) { Reply(f, {0x99, 0x99, 0x03}); }, true, 0, 900,
     TFailureKind::None},
    {"TwoByteReplyIsNoEcho", [](TPortFixture& f) { Reply(f, {0xAA, 0x01}); }, false, kAboutTheShortLimit,
     5000, TFailureKind::NoEcho},
    {"NoBoardFailsAfterAboutASecond", nullptr, false, kAboutASecond, 5000, TFailureKind::NoEcho,
     protocol::kEchoWaitLimitMs},
    {"LineHangsUpInsteadOfAnswering",
     [](TPortFixture& f) {
       f.StartScript([&f](TScriptBoard& board) {
         if (board.ReadExactly(7)) f.FVirtual->Close();
       });
     },
     false, 0, 900, TFailureKind::PortLost},
    {"SilentEmulator",
     [](TPortFixture& f) {
       board::TBoardOptions options;
       options.Silent = true;
       f.StartEmulator(options);
     },
     false, kAboutTheShortLimit, 5000, TFailureKind::NoEcho},
};

INSTANTIATE_TEST_SUITE_P(Boards, LinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using LinkTestWire = TPortFixture;

TEST_F(LinkTestWire, SendsTheCodeInTheFrame) {
  TScriptBoard& board = StartScript([](TScriptBoard& b) {
    if (auto frame = b.ReadExactly(7)) b.Write(*frame);
  });
  TComTestCmd command(FDevice);
  command.FLcdSizeCode = 5;
  EXPECT_TRUE(command.Execute());
  board.Join();
  EXPECT_EQ(board.Received(), (Bytes{0xAA, 0x01, 0x05, 0xCC, 0x33, 0xC3, 0x3C}));
  EXPECT_EQ(command.FFrame[2], 5);
}

TEST_F(LinkTestWire, AWrongEchoSaysWhichCodeCameBack) {
  StartScript([](TScriptBoard& b) {
    if (b.ReadExactly(7)) b.Write({0xAA, 0x01, 0x02, 0xCC, 0x33, 0xC3, 0x3C});
  });
  TComTestCmd command(FDevice);
  command.FLcdSizeCode = 4;
  EXPECT_FALSE(command.Execute());
  EXPECT_EQ(command.Failure().Text(), "the board echoed code 2 instead of 4");
}

TEST(LinkTestPort, APortThatCannotBeOpenedFailsAtOnce) {
  serial::TCommDevice device("/nonexistent/lcdpic-port", false);
  device.SetBaudRate(kBaud);
  TComTestCmd command(device);
  command.FLcdSizeCode = 1;
  bool passed = true;
  const long long ms = TimeMs([&] { passed = command.Execute(); });
  EXPECT_FALSE(passed);
  EXPECT_LT(ms, 500);
  EXPECT_EQ(device.PortState(), serial::TPortState::OpenFailed);
  EXPECT_EQ(command.Failure().Kind, TFailureKind::NotOpen);
  EXPECT_EQ(command.Failure().Text(), "the port could not be opened (open: No such file or directory)");
}

// Ends the writer at its `CallsLeft`th GetComm call from now: the line goes
// away, and the call returns once the writer has ended and refuses posts,
// its hang-up notice not yet handled.
class TWriterEndingDevice : public serial::TCommDevice {
 public:
  using serial::TCommDevice::TCommDevice;
  board::TVirtualBoard* Line = nullptr;
  int CallsLeft = 0;

  serial::TComm* GetComm() override {
    serial::TComm* comm = serial::TCommDevice::GetComm();
    if (CallsLeft > 0 && --CallsLeft == 0) {
      Line->Close();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!comm->WriteThread()->Finished() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return comm;
  }
};

// The frame's one piece is refused by a writer that ended just as it was
// queued (the component's third use in the write: port open, writer alive,
// queue the piece). The test fails at once saying why; it does not wait for
// an echo to a frame that never left.
TEST_F(LinkTestWire, AFrameTheWriterRefusesFailsAtOnceSayingWhy) {
  FDevice.ClosePort();
  TWriterEndingDevice device("", false);
  device.SetBaudRate(kBaud);
  ASSERT_TRUE(device.OpenPort(FVirtual->PortPath()));
  TComTestCmd command(device);
  command.FLcdSizeCode = 2;
  command.FEchoLimitMs = protocol::kEchoWaitLimitMs;
  device.Line = FVirtual.get();
  device.CallsLeft = 3;
  bool passed = true;
  const long long ms = TimeMs([&] { passed = command.Execute(); });
  EXPECT_EQ(device.CallsLeft, 0);
  EXPECT_FALSE(passed);
  EXPECT_LT(ms, protocol::kEchoWaitLimitMs);
  // The line's own reason says more than the refusal's "the thread has
  // ended", and it is known by the time the failure is told.
  ExpectLostWithLinesReason(command.Failure());
}

}  // namespace
}  // namespace lcdpic::testing
