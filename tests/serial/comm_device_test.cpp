// TCommDevice on real pseudo-terminals, the test thread being the window's
// thread and the board at the same time.
#include "serial/comm_device.h"

#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <thread>

#include "board_line.h"
#include "platform/last_error.h"
#include "platform/serial_baud.h"
#include "platform/thread_queue.h"
#include "platform/wait.h"
#include "serial/comm_threads.h"

namespace lcdpic::serial {
namespace {

using testing::BoardLine;
using testing::kGenerousMs;
using testing::Pattern;
using testing::PumpUntil;

// A byte outside Pattern's range, put on the line between write requests.
constexpr std::uint8_t kPieceMark = 0xFE;
constexpr std::uint8_t kEndMark = 0xFD;

// Splits what the board received at the marks into the pieces between them.
std::vector<std::vector<std::uint8_t>> Pieces(const std::vector<std::uint8_t>& stream) {
  std::vector<std::vector<std::uint8_t>> pieces;
  std::vector<std::uint8_t> current;
  for (const std::uint8_t byte : stream) {
    if (byte == kPieceMark || byte == kEndMark) {
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(byte);
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::vector<std::size_t> Sizes(const std::vector<std::vector<std::uint8_t>>& pieces) {
  std::vector<std::size_t> sizes;
  for (const auto& piece : pieces) sizes.push_back(piece.size());
  return sizes;
}

std::vector<std::uint8_t> Joined(const std::vector<std::vector<std::uint8_t>>& pieces) {
  std::vector<std::uint8_t> joined;
  for (const auto& piece : pieces) joined.insert(joined.end(), piece.begin(), piece.end());
  return joined;
}

// Queues a mark for the writer at every GetComm call. Requests from this
// thread are written in the order posted, so a mark always falls between
// two write requests, never inside one: the marks cut the board's stream
// exactly where SendBytes cut the data.
class MarkingDevice : public TCommDevice {
 public:
  using TCommDevice::TCommDevice;
  bool marking = false;

  TComm* GetComm() override {
    TComm* comm = TCommDevice::GetComm();
    if (marking && comm->WriteThread() != nullptr) {
      (void)platform::PostThreadMessage(comm->WriteThread()->Id(), UM_WRITE_BLOCK, 1, 0,
                                        platform::Block{kPieceMark, 0});
    }
    return comm;
  }
};

// Ends the writer at its `calls_left`th GetComm call from now: the line
// hangs up, and the call returns once the writer has ended and its queue
// refuses every post. The hang-up notice is left unhandled, so nothing but
// the refusal itself tells the caller.
class WriterEndingDevice : public TCommDevice {
 public:
  using TCommDevice::TCommDevice;
  BoardLine* board = nullptr;
  int calls_left = 0;

  TComm* GetComm() override {
    TComm* comm = TCommDevice::GetComm();
    if (calls_left > 0 && --calls_left == 0) {
      board->Hangup();
      const std::uint32_t started = platform::GetTickCount();
      while (!comm->WriteThread()->Finished() &&
             platform::TickDiff(platform::GetTickCount(), started) < kGenerousMs) {
        platform::Sleep(1);
      }
    }
    return comm;
  }
};

class CommDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FBoard.ok());
    FDevice.SetBaudRate(128000);
  }

  // Writes an end mark and collects the board's stream up to it.
  std::vector<std::uint8_t> StreamUpToEnd() {
    const std::uint8_t end = kEndMark;
    EXPECT_TRUE(FDevice.GetComm()->WriteBlock(&end, 1));
    std::vector<std::uint8_t> stream;
    const std::uint32_t started = platform::GetTickCount();
    while (std::find(stream.begin(), stream.end(), kEndMark) == stream.end() &&
           platform::TickDiff(platform::GetTickCount(), started) < kGenerousMs) {
      const auto more = FBoard.Receive(1, 100);
      stream.insert(stream.end(), more.begin(), more.end());
    }
    EXPECT_FALSE(stream.empty() || stream.back() != kEndMark) << "the end mark arrives last";
    return stream;
  }

  BoardLine FBoard;
  MarkingDevice FDevice{"", false};
};

TEST_F(CommDeviceTest, PortStateFollowsOpenAndClose) {
  EXPECT_EQ(FDevice.PortState(), TPortState::NeverUsed);
  EXPECT_TRUE(FDevice.StopRequested());

  EXPECT_FALSE(FDevice.OpenPort("/nonexistent/ttyUSB3"));
  EXPECT_EQ(FDevice.PortState(), TPortState::OpenFailed);

  EXPECT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  EXPECT_EQ(FDevice.PortState(), TPortState::Open);
  EXPECT_NE(FDevice.GetComm()->ComHandle(), 0u);

  EXPECT_TRUE(FDevice.OpenPort("/dev/some-other-port")) << "already open: the name is ignored";
  EXPECT_EQ(FDevice.OpenName(), FBoard.PortPath());

  FDevice.ClosePort();
  EXPECT_EQ(FDevice.PortState(), TPortState::Closed);
  EXPECT_EQ(FDevice.GetComm()->ComHandle(), 0u);

  EXPECT_TRUE(FDevice.OpenPort("")) << "an empty name reopens the last one";
  EXPECT_EQ(FDevice.PortState(), TPortState::Open);
}

TEST_F(CommDeviceTest, ConstructorNameIsUsedWhenOpenGetsNone) {
  TCommDevice device(FBoard.PortPath(), false);
  device.SetBaudRate(115200);
  EXPECT_TRUE(device.OpenPort(""));
  EXPECT_EQ(device.PortState(), TPortState::Open);
}

TEST_F(CommDeviceTest, ClosingANeverOpenedDeviceMakesTheComponent) {
  TCommDevice device("", false);
  device.ClosePort();
  EXPECT_EQ(device.PortState(), TPortState::Closed);
  EXPECT_EQ(device.GetComm()->ComHandle(), 0u);
}

TEST_F(CommDeviceTest, OpenGivesTheBoardsLineProfile) {
  for (const std::int32_t rate : {128000, 921600}) {
    FDevice.SetBaudRate(rate);
    ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
    TComm& comm = *FDevice.GetComm();
    EXPECT_FALSE(comm.Outx_CtsFlow());
    EXPECT_FALSE(comm.Outx_DsrFlow());
    EXPECT_TRUE(comm.Outx_XonXoffFlow());
    EXPECT_TRUE(comm.Inx_XonXoffFlow());
    EXPECT_EQ(comm.XonLimit(), 512);
    EXPECT_EQ(comm.XoffLimit(), 512);
    EXPECT_EQ(comm.ReadIntervalTimeout(), 20u);

    termios tio{};
    ASSERT_EQ(tcgetattr(FBoard.MasterFd(), &tio), 0);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    std::uint32_t on_line = 0;
    ASSERT_TRUE(platform::ReadBaudRate(FBoard.MasterFd(), &on_line));
    EXPECT_EQ(on_line, static_cast<std::uint32_t>(rate));
    FDevice.ClosePort();
  }
}

TEST_F(CommDeviceTest, ChangedBaudRateReachesTheOpenLineAtTheNextGetComm) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  FDevice.SetBaudRate(512000);
  std::uint32_t on_line = 0;
  ASSERT_TRUE(platform::ReadBaudRate(FBoard.MasterFd(), &on_line));
  EXPECT_EQ(on_line, 128000u) << "the device is not told of the change";
  FDevice.GetComm();
  ASSERT_TRUE(platform::ReadBaudRate(FBoard.MasterFd(), &on_line));
  EXPECT_EQ(on_line, 512000u);
}

struct SplitCase {
  const char* name;
  std::size_t count;
  std::vector<std::size_t> pieces;
};

TEST_F(CommDeviceTest, SendBytesWritesPiecesOfAtMost512InOrder) {
  const SplitCase cases[] = {
      {"1300 bytes", 1300, {512, 512, 276}},
      {"exactly one piece", 512, {512}},
      {"one byte", 1, {1}},
      {"two whole pieces", 1024, {512, 512}},
  };
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  for (const SplitCase& c : cases) {
    const std::vector<std::uint8_t> data = Pattern(c.count);
    FDevice.marking = true;
    EXPECT_TRUE(FDevice.SendBytes(data, static_cast<std::int32_t>(data.size()))) << c.name;
    FDevice.marking = false;
    const auto pieces = Pieces(StreamUpToEnd());
    EXPECT_EQ(Sizes(pieces), c.pieces) << c.name;
    EXPECT_EQ(Joined(pieces), data) << c.name;
    EXPECT_FALSE(FDevice.StopRequested()) << c.name;
  }
}

TEST_F(CommDeviceTest, SendBytesWithNothingToSendWritesNothing) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  const std::vector<std::uint8_t> data = Pattern(10);
  EXPECT_TRUE(FDevice.SendBytes(data, 0));
  EXPECT_FALSE(FDevice.StopRequested());
  EXPECT_TRUE(FDevice.SendBytes(data, -5));
  EXPECT_TRUE(Pieces(StreamUpToEnd()).empty());
}

TEST_F(CommDeviceTest, SendBytesNeverReadsPastTheArray) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  const std::vector<std::uint8_t> data = Pattern(600);
  EXPECT_TRUE(FDevice.SendBytes(data, 5000));
  EXPECT_EQ(Joined(Pieces(StreamUpToEnd())), data);
}

TEST_F(CommDeviceTest, SendBytesOpensAClosedPortFirst) {
  TCommDevice device(FBoard.PortPath(), false);
  device.SetBaudRate(115200);
  const std::vector<std::uint8_t> data = Pattern(20);
  EXPECT_TRUE(device.SendBytes(data, 20));
  EXPECT_EQ(device.PortState(), TPortState::Open);
  EXPECT_EQ(FBoard.Receive(20), data);

  TCommDevice nowhere("/nonexistent/ttyACM4", false);
  EXPECT_FALSE(nowhere.SendBytes(data, 20));
  EXPECT_EQ(nowhere.PortState(), TPortState::OpenFailed);
}

TEST_F(CommDeviceTest, StopSendingQueuesNothingMoreAndCutsNoPiece) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  // The board reads nothing until the operator stops, so the line fills and
  // SendBytes must wait for a piece; the stop comes inside that wait, once
  // the first piece is out (a stop before the writer took it would give it
  // up whole). The marks are single bytes; the device is asked without
  // adding one.
  bool stopped = false;
  std::atomic<bool> board_reads{false};
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!stopped && FDevice.TCommDevice::GetComm()->BytesWritten() >= kSendPieceSize) {
      stopped = true;
      FDevice.StopSending();
      board_reads = true;
    }
  });
  std::vector<std::uint8_t> received;
  std::thread board([&] {
    while (!board_reads.load()) std::this_thread::yield();
    received = FBoard.Receive(1);  // drains the line, so the piece completes
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  FDevice.marking = true;
  const bool result = FDevice.SendBytes(data, static_cast<std::int32_t>(data.size()));
  board.join();
  FDevice.marking = false;
  platform::SetProcessMessagesHook(std::move(previous));

  EXPECT_TRUE(result);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(FDevice.StopRequested()) << "stays set until the next SendBytes";
  std::vector<std::uint8_t> stream = received;
  const auto rest = StreamUpToEnd();
  stream.insert(stream.end(), rest.begin(), rest.end());
  // What a stop guarantees: nothing more is queued once it is given, and
  // what went out went whole.
  const auto pieces = Pieces(stream);
  ASSERT_FALSE(pieces.empty()) << "the stop came once the first piece was out";
  EXPECT_LT(pieces.size(), 400u) << "no piece is queued after the stop";
  for (const std::size_t size : Sizes(pieces)) {
    EXPECT_EQ(size, 512u) << "pieces complete whole";
  }
  const std::vector<std::uint8_t> sent = Joined(pieces);
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), data.begin()));
}

TEST_F(CommDeviceTest, FullWriterQueueIsRetriedWithTheSamePiece) {
  FDevice.GetComm()->SetWriteQueueCapacity(2);
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  TComm& comm = *FDevice.GetComm();
  FDevice.SetSendDelay(1);

  // The board reads nothing: the writer blocks on a full line (a
  // pseudo-terminal buffers far less than one filler), and its queue fills
  // behind it. Once the first filler shows on the line the writer is inside
  // it, so the queue cannot shrink until the board reads.
  const std::vector<std::uint8_t> filler = Pattern(65535, 3);
  ASSERT_TRUE(comm.WriteBlock(filler.data(), 65535));
  const platform::Waitable line[] = {platform::Waitable{FBoard.MasterFd(), POLLIN}};
  ASSERT_EQ(platform::WaitForMultipleObjects(line, kGenerousMs), 0);
  std::size_t fillers = 1;
  TWriteStatus queued;
  while ((queued = comm.WriteBlock(filler.data(), 65535))) {
    ++fillers;
    ASSERT_LT(fillers, 100u);
  }
  ASSERT_EQ(queued.Kind, TWriteRefusal::QueueFull);
  const platform::ThreadId writer = comm.WriteThread()->Id();
  const std::size_t refusals_before = platform::QueueRefusals(writer);

  const std::vector<std::uint8_t> data = Pattern(1300);
  const std::size_t expected = fillers * filler.size() + data.size();
  std::vector<std::uint8_t> received;
  std::thread board([&] {
    // Only once SendBytes has met the full queue does the board read.
    const std::uint32_t started = platform::GetTickCount();
    while (platform::QueueRefusals(writer) == refusals_before &&
           platform::TickDiff(platform::GetTickCount(), started) < kGenerousMs) {
      std::this_thread::yield();
    }
    received = FBoard.Receive(expected, 60000);
  });
  EXPECT_TRUE(FDevice.SendBytes(data, static_cast<std::int32_t>(data.size())));
  board.join();

  EXPECT_GT(platform::QueueRefusals(writer), refusals_before);
  ASSERT_EQ(received.size(), expected);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), received.end() - data.size()))
      << "the refused piece was sent again, whole and in order";
}

// SendBytes takes the component three times for a piece on an open port:
// to see the port open, to see the writer alive, and to queue the piece.
// The writer ends between the last two, so the post is refused: the piece
// never reached the line and must not count as written.
TEST_F(CommDeviceTest, APieceTheWriterRefusesEndsTheWriteAsFailedSayingWhy) {
  WriterEndingDevice device("", false);
  device.SetBaudRate(115200);
  ASSERT_TRUE(device.OpenPort(FBoard.PortPath()));
  device.board = &FBoard;
  device.calls_left = 3;
  const std::vector<std::uint8_t> frame = Pattern(7);
  EXPECT_TRUE(device.SendBytes(frame, 7));
  ASSERT_EQ(device.calls_left, 0) << "the writer ended as the piece was queued";
  EXPECT_EQ(device.LastDrain().Kind, TDrainResult::Refused);
  // The writer ended with its line: the line's error, not "the thread has
  // ended", says why.
  testing::ExpectLineGone(device.LastDrain().Cause, {"read", "write"});
}

// The board stops reading and then goes away while a long write is under
// way: the write ends with the line's own error, read's or write's.
TEST_F(CommDeviceTest, ALineLostMidWriteEndsItWithTheSystemsReason) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  bool hung_up = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!hung_up && FDevice.GetComm()->BytesWritten() > 0) {
      hung_up = true;
      FBoard.Hangup();
    }
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  EXPECT_TRUE(FDevice.SendBytes(data, static_cast<std::int32_t>(data.size())));
  platform::SetProcessMessagesHook(std::move(previous));
  ASSERT_TRUE(hung_up);
  // Found gone in a drain wait, or (when it ends just then) refusing the
  // next piece: the same reason either way.
  EXPECT_TRUE(FDevice.LastDrain().Kind == TDrainResult::WriterGone ||
              FDevice.LastDrain().Kind == TDrainResult::Refused)
      << static_cast<int>(FDevice.LastDrain().Kind);
  testing::ExpectLineGone(FDevice.LastDrain().Cause, {"read", "write"});
  EXPECT_TRUE(FDevice.PortLost());
  testing::ExpectLineGone(FDevice.LineError(), {"read", "write"});
}

// A piece queued behind a block the line will not take: the line goes away
// before either is written. The writer leaves its idle flag set as it ends,
// which must not read as the piece having drained.
TEST_F(CommDeviceTest, APieceAWriterLeftUnwrittenAsItEndedIsNotDrained) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  TComm& comm = *FDevice.GetComm();
  const std::vector<std::uint8_t> filler = Pattern(65535, 3);
  ASSERT_TRUE(comm.WriteBlock(filler.data(), 65535));
  const platform::Waitable line[] = {platform::Waitable{FBoard.MasterFd(), POLLIN}};
  ASSERT_EQ(platform::WaitForMultipleObjects(line, kGenerousMs), 0) << "the writer is inside the filler";
  bool hung_up = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!hung_up) {
      hung_up = true;
      FBoard.Hangup();
    }
  });
  const std::vector<std::uint8_t> piece = Pattern(7);
  EXPECT_TRUE(FDevice.SendBytes(piece, 7));
  platform::SetProcessMessagesHook(std::move(previous));
  ASSERT_TRUE(hung_up);
  EXPECT_EQ(FDevice.LastDrain().Kind, TDrainResult::WriterGone);
  testing::ExpectLineGone(FDevice.LastDrain().Cause, {"read", "write"});
}

struct LineErrorCase {
  std::uint32_t Bits;
  const char* Text;
};

// The reader's report of line errors (its notice, as the reader posts it)
// reaches the device's owner as OnLineError with the bits, which
// ReceiveErrorText names.
TEST_F(CommDeviceTest, ReceiveErrorNamesTheLineErrors) {
  const LineErrorCase cases[] = {
      {platform::kCeFrame, "This is Receive Error (framing error)"},
      {platform::kCeFrame | platform::kCeRxParity | platform::kCeBreak,
       "This is Receive Error (framing error, parity error, break)"},
      {platform::kCeOverrun | platform::kCeRxOver, "This is Receive Error (overrun, input buffer overflow)"},
      {0x400, "This is Receive Error (line error 0x400)"},
      {0, "This is Receive Error"},
  };
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  const platform::NotifyHandle notices = FDevice.GetComm()->NotifyWnd().Handle();
  std::vector<std::string> texts;
  FDevice.OnLineError = [&](std::uint32_t errors) { texts.push_back(ReceiveErrorText(errors)); };
  for (const LineErrorCase& c : cases) {
    texts.clear();
    ASSERT_TRUE(notices.Post(UM_RECEIVE_ERROR, 0, static_cast<std::intptr_t>(c.Bits)));
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{c.Text});
  }
}

TEST_F(CommDeviceTest, ReceivedBlocksGoToTheReplyHandler) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  std::vector<std::uint8_t> replies;
  TComm* sender = nullptr;
  FDevice.OnReply = [&](TComm* from, const std::uint8_t* buffer, std::uint16_t length) {
    sender = from;
    replies.insert(replies.end(), buffer, buffer + length);
  };
  FBoard.Send({0x77});
  ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); }));
  EXPECT_EQ(replies, (std::vector<std::uint8_t>{0x77}));
  EXPECT_EQ(sender, FDevice.GetComm());
}

TEST_F(CommDeviceTest, CloseOnReplyClosesEvenWithoutAHandler) {
  TCommDevice device(FBoard.PortPath(), true);
  device.SetBaudRate(115200);
  ASSERT_TRUE(device.OpenPort(""));
  FBoard.Send({0x99});
  ASSERT_TRUE(PumpUntil([&] { return device.PortState() == TPortState::Closed; }));
  EXPECT_EQ(device.GetComm()->ComHandle(), 0u);
}

TEST_F(CommDeviceTest, ALostLineClosesThePortAndNoWriteReachesARawBox) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  FBoard.Hangup();
  ASSERT_TRUE(PumpUntil([&] { return FDevice.PortLost(); }));
  EXPECT_EQ(FDevice.PortState(), TPortState::Closed);
  EXPECT_FALSE(FDevice.WriterAlive());
  const std::vector<std::uint8_t> data = Pattern(2000);
  EXPECT_FALSE(FDevice.SendBytes(data, static_cast<std::int32_t>(data.size())))
      << "a line that hung up does not open again";
  EXPECT_EQ(FDevice.LineError().call, "read") << "the line's reason stays for the caller";
}

// A wait that ran out just as the line went: the device says the line went
// away, and has closed and reported the port by the time it answers.
TEST_F(CommDeviceTest, ALineGoneBeforeItsNoticeIsHandledIsFoundAndReported) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  EXPECT_FALSE(FDevice.LineWentAway()) << "a live line";
  FBoard.Hangup();
  EXPECT_FALSE(FDevice.PortLost()) << "no notice handled yet";
  EXPECT_TRUE(FDevice.LineWentAway());
  EXPECT_TRUE(FDevice.PortLost());
  EXPECT_EQ(FDevice.PortState(), TPortState::Closed);
}

TEST_F(CommDeviceTest, ClosingThePortDuringSendBytesEndsIt) {
  ASSERT_TRUE(FDevice.OpenPort(FBoard.PortPath()));
  bool closed = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!closed) {
      closed = true;
      FDevice.ClosePort();
    }
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  const bool result = FDevice.SendBytes(data, static_cast<std::int32_t>(data.size()));
  platform::SetProcessMessagesHook(std::move(previous));
  EXPECT_TRUE(result) << "the remaining pieces are refused and counted as written";
  EXPECT_TRUE(closed);
  EXPECT_EQ(FDevice.PortState(), TPortState::Closed);
}

}  // namespace
}  // namespace lcdpic::serial
