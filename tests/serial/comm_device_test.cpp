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
using testing::BoxRecorder;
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
    ASSERT_TRUE(board_.ok());
    device_.SetBaudRate(128000);
  }

  // Writes an end mark and collects the board's stream up to it.
  std::vector<std::uint8_t> StreamUpToEnd() {
    const std::uint8_t end = kEndMark;
    EXPECT_TRUE(device_.GetComm()->WriteBlock(&end, 1));
    std::vector<std::uint8_t> stream;
    const std::uint32_t started = platform::GetTickCount();
    while (std::find(stream.begin(), stream.end(), kEndMark) == stream.end() &&
           platform::TickDiff(platform::GetTickCount(), started) < kGenerousMs) {
      const auto more = board_.Receive(1, 100);
      stream.insert(stream.end(), more.begin(), more.end());
    }
    EXPECT_FALSE(stream.empty() || stream.back() != kEndMark) << "the end mark arrives last";
    return stream;
  }

  BoardLine board_;
  MarkingDevice device_{"", false};
};

TEST_F(CommDeviceTest, PortStateFollowsOpenAndClose) {
  EXPECT_EQ(device_.PortState(), TPortState::NeverUsed);
  EXPECT_TRUE(device_.StopRequested());

  EXPECT_FALSE(device_.OpenPort("/nonexistent/ttyUSB3"));
  EXPECT_EQ(device_.PortState(), TPortState::OpenFailed);

  EXPECT_TRUE(device_.OpenPort(board_.PortPath()));
  EXPECT_EQ(device_.PortState(), TPortState::Open);
  EXPECT_NE(device_.GetComm()->ComHandle(), 0u);

  EXPECT_TRUE(device_.OpenPort("/dev/some-other-port")) << "already open: the name is ignored";
  EXPECT_EQ(device_.OpenName(), board_.PortPath());

  device_.ClosePort();
  EXPECT_EQ(device_.PortState(), TPortState::Closed);
  EXPECT_EQ(device_.GetComm()->ComHandle(), 0u);

  EXPECT_TRUE(device_.OpenPort("")) << "an empty name reopens the last one";
  EXPECT_EQ(device_.PortState(), TPortState::Open);
}

TEST_F(CommDeviceTest, ConstructorNameIsUsedWhenOpenGetsNone) {
  TCommDevice device(board_.PortPath(), false);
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
    device_.SetBaudRate(rate);
    ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
    TComm& comm = *device_.GetComm();
    EXPECT_FALSE(comm.Outx_CtsFlow());
    EXPECT_FALSE(comm.Outx_DsrFlow());
    EXPECT_TRUE(comm.Outx_XonXoffFlow());
    EXPECT_TRUE(comm.Inx_XonXoffFlow());
    EXPECT_EQ(comm.XonLimit(), 512);
    EXPECT_EQ(comm.XoffLimit(), 512);
    EXPECT_EQ(comm.ReadIntervalTimeout(), 20u);

    termios tio{};
    ASSERT_EQ(tcgetattr(board_.MasterFd(), &tio), 0);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    std::uint32_t on_line = 0;
    ASSERT_TRUE(platform::ReadBaudRate(board_.MasterFd(), &on_line));
    EXPECT_EQ(on_line, static_cast<std::uint32_t>(rate));
    device_.ClosePort();
  }
}

TEST_F(CommDeviceTest, ChangedBaudRateReachesTheOpenLineAtTheNextGetComm) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  device_.SetBaudRate(512000);
  std::uint32_t on_line = 0;
  ASSERT_TRUE(platform::ReadBaudRate(board_.MasterFd(), &on_line));
  EXPECT_EQ(on_line, 128000u) << "the device is not told of the change";
  device_.GetComm();
  ASSERT_TRUE(platform::ReadBaudRate(board_.MasterFd(), &on_line));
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
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  for (const SplitCase& c : cases) {
    const std::vector<std::uint8_t> data = Pattern(c.count);
    device_.marking = true;
    EXPECT_TRUE(device_.SendBytes(data, static_cast<std::int32_t>(data.size()))) << c.name;
    device_.marking = false;
    const auto pieces = Pieces(StreamUpToEnd());
    EXPECT_EQ(Sizes(pieces), c.pieces) << c.name;
    EXPECT_EQ(Joined(pieces), data) << c.name;
    EXPECT_FALSE(device_.StopRequested()) << c.name;
  }
}

TEST_F(CommDeviceTest, SendBytesWithNothingToSendWritesNothing) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  const std::vector<std::uint8_t> data = Pattern(10);
  EXPECT_TRUE(device_.SendBytes(data, 0));
  EXPECT_FALSE(device_.StopRequested());
  EXPECT_TRUE(device_.SendBytes(data, -5));
  EXPECT_TRUE(Pieces(StreamUpToEnd()).empty());
}

TEST_F(CommDeviceTest, SendBytesNeverReadsPastTheArray) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  const std::vector<std::uint8_t> data = Pattern(600);
  EXPECT_TRUE(device_.SendBytes(data, 5000));
  EXPECT_EQ(Joined(Pieces(StreamUpToEnd())), data);
}

TEST_F(CommDeviceTest, SendBytesOpensAClosedPortFirst) {
  TCommDevice device(board_.PortPath(), false);
  device.SetBaudRate(115200);
  const std::vector<std::uint8_t> data = Pattern(20);
  EXPECT_TRUE(device.SendBytes(data, 20));
  EXPECT_EQ(device.PortState(), TPortState::Open);
  EXPECT_EQ(board_.Receive(20), data);

  TCommDevice nowhere("/nonexistent/ttyACM4", false);
  EXPECT_FALSE(nowhere.SendBytes(data, 20));
  EXPECT_EQ(nowhere.PortState(), TPortState::OpenFailed);
}

TEST_F(CommDeviceTest, StopSendingQueuesNothingMoreAndCutsNoPiece) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  // The board reads nothing until the operator stops, so the line fills and
  // SendBytes must wait for a piece; the stop comes inside that wait, once
  // the first piece is out (a stop before the writer took it would give it
  // up whole). The marks are single bytes; the device is asked without
  // adding one.
  bool stopped = false;
  std::atomic<bool> board_reads{false};
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!stopped && device_.TCommDevice::GetComm()->BytesWritten() >= kSendPieceSize) {
      stopped = true;
      device_.StopSending();
      board_reads = true;
    }
  });
  std::vector<std::uint8_t> received;
  std::thread board([&] {
    while (!board_reads.load()) std::this_thread::yield();
    received = board_.Receive(1);  // drains the line, so the piece completes
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  device_.marking = true;
  const bool result = device_.SendBytes(data, static_cast<std::int32_t>(data.size()));
  board.join();
  device_.marking = false;
  platform::SetProcessMessagesHook(std::move(previous));

  EXPECT_TRUE(result);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(device_.StopRequested()) << "stays set until the next SendBytes";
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
  BoxRecorder boxes;
  device_.GetComm()->SetWriteQueueCapacity(2);
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  TComm& comm = *device_.GetComm();
  device_.SetSendDelay(1);

  // The board reads nothing: the writer blocks on a full line (a
  // pseudo-terminal buffers far less than one filler), and its queue fills
  // behind it. Once the first filler shows on the line the writer is inside
  // it, so the queue cannot shrink until the board reads.
  const std::vector<std::uint8_t> filler = Pattern(65535, 3);
  ASSERT_TRUE(comm.WriteBlock(filler.data(), 65535));
  const platform::Waitable line[] = {platform::Waitable{board_.MasterFd(), POLLIN}};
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
    received = board_.Receive(expected, 60000);
  });
  EXPECT_TRUE(device_.SendBytes(data, static_cast<std::int32_t>(data.size())));
  board.join();

  EXPECT_GT(platform::QueueRefusals(writer), refusals_before);
  ASSERT_EQ(received.size(), expected);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), received.end() - data.size()))
      << "the refused piece was sent again, whole and in order";
  EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "a full queue is retried, never shown";
}

// SendBytes takes the component three times for a piece on an open port:
// to see the port open, to see the writer alive, and to queue the piece.
// The writer ends between the last two, so the post is refused: the piece
// never reached the line and must not count as written.
TEST_F(CommDeviceTest, APieceTheWriterRefusesEndsTheWriteAsFailedSayingWhy) {
  WriterEndingDevice device("", false);
  device.SetBaudRate(115200);
  ASSERT_TRUE(device.OpenPort(board_.PortPath()));
  BoxRecorder boxes;
  device.board = &board_;
  device.calls_left = 3;
  const std::vector<std::uint8_t> frame = Pattern(7);
  EXPECT_TRUE(device.SendBytes(frame, 7));
  ASSERT_EQ(device.calls_left, 0) << "the writer ended as the piece was queued";
  EXPECT_EQ(device.LastDrain().Kind, TDrainResult::Refused);
  // The writer ended with its line: the line's error, not "the thread has
  // ended", says why.
  testing::ExpectLineGone(device.LastDrain().Cause, {"read", "write"});
  EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << "the writer had ended: no box";
}

// The board stops reading and then goes away while a long write is under
// way: the write ends with the line's own error, read's or write's.
TEST_F(CommDeviceTest, ALineLostMidWriteEndsItWithTheSystemsReason) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  bool hung_up = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!hung_up && device_.GetComm()->BytesWritten() > 0) {
      hung_up = true;
      board_.Hangup();
    }
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  EXPECT_TRUE(device_.SendBytes(data, static_cast<std::int32_t>(data.size())));
  platform::SetProcessMessagesHook(std::move(previous));
  ASSERT_TRUE(hung_up);
  // Found gone in a drain wait, or (when it ends just then) refusing the
  // next piece: the same reason either way.
  EXPECT_TRUE(device_.LastDrain().Kind == TDrainResult::WriterGone ||
              device_.LastDrain().Kind == TDrainResult::Refused)
      << static_cast<int>(device_.LastDrain().Kind);
  testing::ExpectLineGone(device_.LastDrain().Cause, {"read", "write"});
  EXPECT_TRUE(device_.PortLost());
  testing::ExpectLineGone(device_.LineError(), {"read", "write"});
}

// A piece queued behind a block the line will not take: the line goes away
// before either is written. The writer leaves its idle flag set as it ends,
// which must not read as the piece having drained.
TEST_F(CommDeviceTest, APieceAWriterLeftUnwrittenAsItEndedIsNotDrained) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  TComm& comm = *device_.GetComm();
  const std::vector<std::uint8_t> filler = Pattern(65535, 3);
  ASSERT_TRUE(comm.WriteBlock(filler.data(), 65535));
  const platform::Waitable line[] = {platform::Waitable{board_.MasterFd(), POLLIN}};
  ASSERT_EQ(platform::WaitForMultipleObjects(line, kGenerousMs), 0) << "the writer is inside the filler";
  bool hung_up = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!hung_up) {
      hung_up = true;
      board_.Hangup();
    }
  });
  const std::vector<std::uint8_t> piece = Pattern(7);
  EXPECT_TRUE(device_.SendBytes(piece, 7));
  platform::SetProcessMessagesHook(std::move(previous));
  ASSERT_TRUE(hung_up);
  EXPECT_EQ(device_.LastDrain().Kind, TDrainResult::WriterGone);
  testing::ExpectLineGone(device_.LastDrain().Cause, {"read", "write"});
}

struct LineErrorCase {
  std::uint32_t Bits;
  const char* Text;
};

// The reader's report of line errors (its notice, as the reader posts it)
// reaches the operator with each error named.
TEST_F(CommDeviceTest, ReceiveErrorNamesTheLineErrors) {
  const LineErrorCase cases[] = {
      {platform::kCeFrame, "This is Receive Error (framing error)"},
      {platform::kCeFrame | platform::kCeRxParity | platform::kCeBreak,
       "This is Receive Error (framing error, parity error, break)"},
      {platform::kCeOverrun | platform::kCeRxOver, "This is Receive Error (overrun, input buffer overflow)"},
      {0x400, "This is Receive Error (line error 0x400)"},
      {0, "This is Receive Error"},
  };
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  const platform::NotifyHandle notices = device_.GetComm()->NotifyWnd().Handle();
  for (const LineErrorCase& c : cases) {
    BoxRecorder boxes;
    ASSERT_TRUE(notices.Post(UM_RECEIVE_ERROR, 0, static_cast<std::intptr_t>(c.Bits)));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.texts.empty(); }));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{c.Text});
  }
}

TEST_F(CommDeviceTest, ReceivedBlocksGoToTheReplyHandler) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  std::vector<std::uint8_t> replies;
  TComm* sender = nullptr;
  device_.OnReply = [&](TComm* from, const std::uint8_t* buffer, std::uint16_t length) {
    sender = from;
    replies.insert(replies.end(), buffer, buffer + length);
  };
  board_.Send({0x77});
  ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); }));
  EXPECT_EQ(replies, (std::vector<std::uint8_t>{0x77}));
  EXPECT_EQ(sender, device_.GetComm());
}

TEST_F(CommDeviceTest, CloseOnReplyClosesEvenWithoutAHandler) {
  TCommDevice device(board_.PortPath(), true);
  device.SetBaudRate(115200);
  ASSERT_TRUE(device.OpenPort(""));
  board_.Send({0x99});
  ASSERT_TRUE(PumpUntil([&] { return device.PortState() == TPortState::Closed; }));
  EXPECT_EQ(device.GetComm()->ComHandle(), 0u);
}

TEST_F(CommDeviceTest, ALostLineClosesThePortAndNoWriteReachesARawBox) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  BoxRecorder boxes;
  board_.Hangup();
  ASSERT_TRUE(PumpUntil([&] { return device_.PortLost(); }));
  EXPECT_EQ(device_.PortState(), TPortState::Closed);
  EXPECT_FALSE(device_.WriterAlive());
  const std::vector<std::uint8_t> data = Pattern(2000);
  EXPECT_FALSE(device_.SendBytes(data, static_cast<std::int32_t>(data.size())))
      << "a line that hung up does not open again";
  EXPECT_EQ(device_.LineError().call, "read") << "the line's reason stays for the caller";
  EXPECT_EQ(boxes.texts, std::vector<std::string>{});
}

// A wait that ran out just as the line went: the device says the line went
// away, and has closed and reported the port by the time it answers.
TEST_F(CommDeviceTest, ALineGoneBeforeItsNoticeIsHandledIsFoundAndReported) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  EXPECT_FALSE(device_.LineWentAway()) << "a live line";
  board_.Hangup();
  EXPECT_FALSE(device_.PortLost()) << "no notice handled yet";
  EXPECT_TRUE(device_.LineWentAway());
  EXPECT_TRUE(device_.PortLost());
  EXPECT_EQ(device_.PortState(), TPortState::Closed);
}

TEST_F(CommDeviceTest, ClosingThePortDuringSendBytesEndsIt) {
  ASSERT_TRUE(device_.OpenPort(board_.PortPath()));
  BoxRecorder boxes;
  bool closed = false;
  auto previous = platform::SetProcessMessagesHook([&] {
    if (!closed) {
      closed = true;
      device_.ClosePort();
    }
  });
  const std::vector<std::uint8_t> data = Pattern(512 * 400);
  const bool result = device_.SendBytes(data, static_cast<std::int32_t>(data.size()));
  platform::SetProcessMessagesHook(std::move(previous));
  EXPECT_TRUE(result) << "the remaining pieces are refused and counted as written";
  EXPECT_TRUE(closed);
  EXPECT_EQ(device_.PortState(), TPortState::Closed);
  EXPECT_TRUE(boxes.texts.empty()) << "a refusal for want of a writer shows nothing";
}

}  // namespace
}  // namespace lcdpic::serial
