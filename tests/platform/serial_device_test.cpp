// The serial device on real pseudo-terminals: the test holds the master end
// and reads back what the device set on the line through it.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/pty.h"
#include "platform/serial_baud.h"
#include "platform/serial_termios.h"
#include "generous_limit.h"

namespace lcdpic::platform {
namespace {

// Fixture that gives each test a fresh pseudo-terminal and a close event that is not set. The test
// plays the board on the master end, and the device under test opens the slave end.
class SerialDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    FPty = Pty::Open();
    ASSERT_TRUE(FPty);
    FClose = Event::Create(false);
    ASSERT_TRUE(FClose);
  }

  // Returns null when the open fails and reports the failing call and its text; tests then stop at
  // their own ASSERT.
  std::unique_ptr<SerialDevice> OpenSlave() {
    OsError error;
    auto device = SerialDevice::Open(FPty->SlavePath(), &error);
    EXPECT_TRUE(device) << error.call << ": " << error.text;
    return device;
  }

  // A failed tcgetattr is recorded, but the zeroed settings are still returned, so later checks
  // fail instead of reading garbage.
  termios LineSettings() const {
    termios tio{};
    EXPECT_EQ(tcgetattr(FPty->MasterFd(), &tio), 0);
    return tio;
  }

  // The board's bytes must go in with a single write; a short write fails the test.
  void BoardWrites(const std::vector<std::uint8_t>& bytes) const {
    ASSERT_EQ(write(FPty->MasterFd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  std::unique_ptr<Pty> FPty;
  std::unique_ptr<Event> FClose;
};

// Turns the CSIZE field back into a count of data bits; any value other than CS5, CS6 or CS7
// counts as 8.
std::uint8_t ByteSizeOnLine(const termios& tio) {
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    default:
      return 8;
  }
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  // Stays clear of XON and XOFF, which a line with flow control swallows.
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    // The values run from 0x20 to 0x79, for example i = 95 gives 0x20 + 5 = 0x25, so 0x11 and 0x13
    // never occur.
    bytes[i] = static_cast<std::uint8_t>(0x20 + i % 90);
  }
  return bytes;
}

TEST_F(SerialDeviceTest, OpenIsExclusiveAndRaw) {
  auto first = OpenSlave();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->IsCharacterDevice());
  EXPECT_NE(first->Handle(), 0u);

  OsError error;
  // A second open of the same path while the first is still held must fail with EBUSY.
  EXPECT_FALSE(SerialDevice::Open(FPty->SlavePath(), &error)) << "two holders would split the bytes";
  EXPECT_EQ(error.number, EBUSY);

  const termios tio = LineSettings();
  // Raw mode: no canonical input, echo or signal characters, no output processing, and no CR or NL
  // translation or stripping.
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | ISTRIP), 0u);
  // CLOCAL makes the line ignore modem-control lines, and CREAD turns the receiver on.
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  // VMIN 1 with VTIME 0 makes a read block until at least one byte is there, with no timer between
  // bytes.
  EXPECT_EQ(tio.c_cc[VMIN], 1);
  EXPECT_EQ(tio.c_cc[VTIME], 0);

  first.reset();
  EXPECT_TRUE(OpenSlave()) << "closing gives the port back";
}

// Another program holds the line with the terminal's exclusive flag: a
// privileged process could open it anyway, and the tests run as root.
TEST_F(SerialDeviceTest, ALineHeldExclusivelyIsRefusedForEveryUserAndKeepsItsFlag) {
  const int holder = open(FPty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // TIOCEXCL marks the line exclusive on behalf of this other holder.
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);

  OsError error;
  EXPECT_FALSE(SerialDevice::Open(FPty->SlavePath(), &error)) << "opened a line held exclusively";
  EXPECT_EQ(error.number, EBUSY);
  int held = 0;
  // TIOCGEXCL reads the flag back to show that the refused open did not clear it.
  ASSERT_EQ(ioctl(holder, TIOCGEXCL, &held), 0);
  EXPECT_NE(held, 0) << "the holder's flag was cleared";

  // Our own flag, set for our open, is ours to clear again.
  ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
  close(holder);
  {
    auto device = OpenSlave();
    ASSERT_TRUE(device);
    // Running as root, this open gets past the device's exclusive flag, which is the only way for
    // the test to read that flag.
    const int peek = open(FPty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peek, 0) << "the tests run as root";
    ASSERT_EQ(ioctl(peek, TIOCGEXCL, &held), 0);
    close(peek);
    EXPECT_NE(held, 0) << "our open holds the line exclusively";
  }
  // The device was destroyed at the end of the block, so the flag it set must be cleared now.
  const int again = open(FPty->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(again, 0);
  ASSERT_EQ(ioctl(again, TIOCGEXCL, &held), 0);
  EXPECT_EQ(held, 0) << "our flag outlived our open";
  close(again);
}

TEST_F(SerialDeviceTest, OpenFailuresCarryTheCallAndErrno) {
  OsError error;
  EXPECT_FALSE(SerialDevice::Open("/nonexistent/ttyUSB9", &error));
  EXPECT_EQ(error.call, "open");
  EXPECT_EQ(error.number, ENOENT);
  EXPECT_FALSE(error.text.empty());

  // The process id in the name keeps parallel runs from using the same file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("lcdpic-not-a-tty-" + std::to_string(getpid()));
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A regular file opens without error; IsCharacterDevice is what tells callers it is not a serial
  // line.
  auto device = SerialDevice::Open(file.string());
  ASSERT_TRUE(device);
  EXPECT_FALSE(device->IsCharacterDevice());
  device.reset();
  std::filesystem::remove(file);
}

TEST_F(SerialDeviceTest, OriginalSettingsComeBackOnClose) {
  // The line is put into a cooked state at 9600 baud before the device opens it, so a restore on
  // close can be told apart from the device's raw settings and its 128000 rate.
  termios cooked = LineSettings();
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_iflag |= ICRNL;
  cfsetospeed(&cooked, B9600);
  ASSERT_EQ(tcsetattr(FPty->MasterFd(), TCSANOW, &cooked), 0);

  auto device = OpenSlave();
  ASSERT_TRUE(device);
  CommState state;
  ASSERT_TRUE(device->GetState(&state));
  state.BaudRate = 128000;
  ASSERT_TRUE(device->SetState(state));
  device.reset();

  const termios after = LineSettings();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_NE(after.c_iflag & ICRNL, 0u);
  std::uint32_t rate = 0;
  ASSERT_TRUE(ReadBaudRate(FPty->MasterFd(), &rate));
  EXPECT_EQ(rate, 9600u);
}

TEST_F(SerialDeviceTest, RatesAreSetAndReadBack) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  // Linux termios has no B constant for 128000, 256000 or 512000, so the list covers both standard
  // and custom rates.
  for (const std::uint32_t rate : {115200u, 128000u, 256000u, 512000u, 921600u, 9600u}) {
    CommState state;
    ASSERT_TRUE(device->GetState(&state));
    state.BaudRate = rate;
    EXPECT_TRUE(device->SetState(state)) << rate;
    std::uint32_t on_line = 0;
    ASSERT_TRUE(ReadBaudRate(FPty->MasterFd(), &on_line));
    EXPECT_EQ(on_line, rate);
    ASSERT_TRUE(device->GetState(&state));
    EXPECT_EQ(state.BaudRate, rate);
  }
}

// In termios a rate of 0 means hang up. SetState must refuse it, keep 115200 on the line and still
// apply the XON flag that was asked for at the same time.
TEST_F(SerialDeviceTest, RateZeroIsRefusedAndTheLineKeepsItsRate) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  CommState state;
  ASSERT_TRUE(device->GetState(&state));
  state.BaudRate = 115200;
  ASSERT_TRUE(device->SetState(state));
  state.BaudRate = 0;
  state.Flags |= kDcbOutX;
  EXPECT_FALSE(device->SetState(state));
  std::uint32_t on_line = 0;
  ASSERT_TRUE(ReadBaudRate(FPty->MasterFd(), &on_line));
  EXPECT_EQ(on_line, 115200u);
  EXPECT_NE(LineSettings().c_iflag & IXON, 0u) << "the rest of the settings still apply";
}

// One line setup, together with the cflag and iflag bits ComposeTermios must produce inside
// kFrameBits and kInputBits.
struct LineCase {
  const char* name;
  std::uint8_t byte_size;
  std::uint8_t parity;
  std::uint8_t stop_bits;
  std::uint32_t flags;
  tcflag_t cflag_expected;
  tcflag_t iflag_expected;
};

// These masks limit the comparison to the bits the mapping controls, so flags set elsewhere cannot
// disturb it.
constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kInputBits = IXON | IXOFF | INPCK;

// Mark parity is PARENB|PARODD|CMSPAR and space parity is PARENB|CMSPAR. CTS output flow and the
// RTS handshake both map to the single CRTSCTS bit, and parity checking maps to INPCK.
const LineCase kLineCases[] = {
    {"8N1 plain", 8, kNoParity, kOneStopBit, kDcbBinary, CS8, 0},
    {"8N1 xon/xoff both ways", 8, kNoParity, kOneStopBit, kDcbBinary | kDcbOutX | kDcbInX, CS8,
     IXON | IXOFF},
    {"7E2 checked", 7, kEvenParity, kTwoStopBits, kDcbBinary | kDcbParity, CS7 | PARENB | CSTOPB,
     INPCK},
    {"8O1", 8, kOddParity, kOneStopBit, kDcbBinary, CS8 | PARENB | PARODD, 0},
    {"8M1", 8, kMarkParity, kOneStopBit, kDcbBinary, CS8 | PARENB | PARODD | CMSPAR, 0},
    {"5S1", 5, kSpaceParity, kOneStopBit, kDcbBinary, CS5 | PARENB | CMSPAR, 0},
    {"6N1 cts flow", 6, kNoParity, kOneStopBit, kDcbBinary | kDcbOutxCtsFlow, CS6 | CRTSCTS, 0},
    {"rts handshake", 8, kNoParity, kOneStopBit, kDcbBinary | kDcbRtsControlHandshake,
     CS8 | CRTSCTS, 0},
};

CommState StateFor(const LineCase& c) {
  CommState state;
  state.BaudRate = 115200;
  state.ByteSize = c.byte_size;
  state.Parity = c.parity;
  state.StopBits = c.stop_bits;
  state.Flags = c.flags | kDcbOutxDsrFlow;  // no Linux equivalent: accepted, ignored
  state.XonLim = 512;
  // 0x11 and 0x13 are the usual XON and XOFF characters; they are checked again in VSTART and
  // VSTOP.
  state.XonChar = 0x11;
  state.XoffChar = 0x13;
  return state;
}

TEST(TermiosMappingTest, LinePropertiesMapToTermiosAndBack) {
  for (const LineCase& c : kLineCases) {
    termios tio{};
    // The settings start out cooked, so the raw check below proves ComposeTermios clears ICANON
    // and ECHO rather than finding them already clear.
    tio.c_lflag = ICANON | ECHO;
    ComposeTermios(StateFor(c), &tio);
    EXPECT_EQ(tio.c_cflag & kFrameBits, c.cflag_expected) << c.name;
    EXPECT_EQ(tio.c_iflag & kInputBits, c.iflag_expected) << c.name;
    EXPECT_EQ(tio.c_cc[VSTART], 0x11) << c.name;
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13) << c.name;
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.name << ": always raw";

    CommState back;
    // On the way back only byte size, parity, stop bits and three flags are compared, because CTS
    // flow and the RTS handshake both become CRTSCTS and cannot be told apart.
    ReadTermiosInto(tio, &back);
    EXPECT_EQ(back.ByteSize, c.byte_size) << c.name;
    EXPECT_EQ(back.Parity, c.parity) << c.name;
    EXPECT_EQ(back.StopBits, c.stop_bits) << c.name;
    EXPECT_EQ(back.Flags & (kDcbOutX | kDcbInX | kDcbParity), c.flags & (kDcbOutX | kDcbInX | kDcbParity))
        << c.name;
  }
}

// A pseudo-terminal keeps the flow control, stop bits and control
// characters but forces 8 data bits without parity; what the device reports
// afterwards is what the line really has.
TEST_F(SerialDeviceTest, SettingsAreReadBackAsTheLineHasThem) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  for (const LineCase& c : kLineCases) {
    EXPECT_TRUE(device->SetState(StateFor(c))) << c.name;
    const termios tio = LineSettings();
    // In cflag only CSTOPB and CRTSCTS are compared; the data-bit and parity fields are checked
    // through what the device reports below.
    EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), c.cflag_expected & (CSTOPB | CRTSCTS)) << c.name;
    EXPECT_EQ(tio.c_iflag & kInputBits, c.iflag_expected) << c.name;
    EXPECT_EQ(tio.c_cc[VSTART], 0x11) << c.name;
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13) << c.name;
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.name;

    CommState back;
    ASSERT_TRUE(device->GetState(&back));
    // The requested size is not used here: "7E2 checked" asks for 7 bits, yet 8 is expected when
    // the line holds CS8.
    EXPECT_EQ(back.ByteSize, ByteSizeOnLine(tio)) << c.name;
    EXPECT_EQ(back.StopBits, c.stop_bits) << c.name;
    EXPECT_EQ(back.XonLim, 512) << c.name << ": kept though the line has no such setting";
  }
}

TEST_F(SerialDeviceTest, CustomControlCharactersReachTheLine) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  CommState state;
  ASSERT_TRUE(device->GetState(&state));
  state.BaudRate = 115200;
  state.Flags |= kDcbOutX;
  // These differ from the default 0x11 and 0x13, so the check below proves the characters come
  // from the state.
  state.XonChar = 0x01;
  state.XoffChar = 0x02;
  ASSERT_TRUE(device->SetState(state));
  const termios tio = LineSettings();
  EXPECT_EQ(tio.c_cc[VSTART], 0x01);
  EXPECT_EQ(tio.c_cc[VSTOP], 0x02);
}

// A read returns when the 1024-byte buffer is full or when the line has been quiet for the 20 ms
// interval. 3000 bytes therefore arrive as 1024 + 1024 + 952.
TEST_F(SerialDeviceTest, ReadGathersUnderTheIntervalTimeoutInBlocksOfTheBuffer) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  CommTimeouts timeouts;
  timeouts.ReadIntervalTimeout = 20;
  ASSERT_TRUE(device->SetTimeouts(timeouts));
  const std::vector<std::uint8_t> sent = Pattern(3000);
  BoardWrites(sent);

  std::vector<std::uint8_t> received;
  std::vector<std::size_t> blocks;
  std::vector<std::uint8_t> buffer(1024);
  while (received.size() < sent.size()) {
    const ReadResult read = device->ReadOrWaitEvent(buffer, *FClose);
    ASSERT_EQ(read.status, IoStatus::kDone);
    ASSERT_GT(read.count, 0u);
    blocks.push_back(read.count);
    received.insert(received.end(), buffer.begin(), buffer.begin() + read.count);
  }
  EXPECT_EQ(blocks, (std::vector<std::size_t>{1024, 1024, 952}));
  EXPECT_EQ(received, sent);
}

TEST_F(SerialDeviceTest, ReadWaitsForTheFirstByteUntilClosed) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  std::vector<std::uint8_t> buffer(1024);
  ReadResult read;
  // No byte ever arrives, so only the close event can end this read. If Set runs first, the event
  // stays set and the read still ends with Closed.
  std::thread reader([&] { read = device->ReadOrWaitEvent(buffer, *FClose); });
  FClose->Set();
  reader.join();
  EXPECT_EQ(read.status, IoStatus::Closed);
}

TEST_F(SerialDeviceTest, ImmediateDeliveryAppliesToTheReadAlreadyWaiting) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  // An interval far beyond the test's patience: only the switch made while
  // the read waits for its first byte can end it with one byte.
  CommTimeouts timeouts;
  timeouts.ReadIntervalTimeout = 600000;
  ASSERT_TRUE(device->SetTimeouts(timeouts));
  std::vector<std::uint8_t> buffer(1024);
  ReadResult read;
  auto done = Event::Create(false);
  ASSERT_TRUE(done);
  std::thread reader([&] {
    read = device->ReadOrWaitEvent(buffer, *FClose);
    done->Set();
  });
  // The interval is changed while the reader thread may already be waiting for its first byte.
  timeouts.ReadIntervalTimeout = kReadIntervalImmediate;
  ASSERT_TRUE(device->SetTimeouts(timeouts));
  BoardWrites({0x77});
  // The test waits on done rather than joining, so a read held by the old interval shows up as a
  // failed check instead of a hang.
  const bool ended = done->Wait(kGenerousMs);
  // Setting the close event ends the reader even when the byte was held, so the join below cannot
  // block.
  FClose->Set();
  reader.join();
  ASSERT_TRUE(ended) << "the byte was held for the old interval";
  EXPECT_EQ(read.status, IoStatus::kDone);
  ASSERT_EQ(read.count, 1u);
  EXPECT_EQ(buffer[0], 0x77);
}

TEST_F(SerialDeviceTest, ReadTotalTimeoutEndsAnEmptyRead) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  CommTimeouts timeouts;
  // A 30 ms total timeout ends a read that gets nothing; it counts as kDone with zero bytes and no
  // events, not as an error.
  timeouts.ReadTotalTimeoutConstant = 30;
  ASSERT_TRUE(device->SetTimeouts(timeouts));
  std::vector<std::uint8_t> buffer(1024);
  const ReadResult read = device->ReadOrWaitEvent(buffer, *FClose);
  EXPECT_EQ(read.status, IoStatus::kDone);
  EXPECT_EQ(read.count, 0u);
  EXPECT_EQ(read.events, 0u);
}

TEST_F(SerialDeviceTest, OtherEndGoneIsAHangup) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  // Closing the master end is the board going away; reads, writes and the hangup waitable must all
  // see it.
  FPty->CloseMaster();
  std::vector<std::uint8_t> buffer(1024);
  EXPECT_EQ(device->ReadOrWaitEvent(buffer, *FClose).status, IoStatus::Hangup);
  EXPECT_EQ(device->Write(Pattern(10), *FClose).status, IoStatus::Hangup);
  const Waitable gone[] = {device->HangupWaitable()};
  EXPECT_EQ(WaitForMultipleObjects(gone, kGenerousMs), 0);
}

TEST_F(SerialDeviceTest, WriteArrivesWholeAtTheBoard) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  const std::vector<std::uint8_t> sent = Pattern(700);
  // Write returns only after all 700 bytes are taken; the board then reads them back in as many
  // pieces as the master end gives.
  const WriteResult written = device->Write(sent, *FClose);
  EXPECT_EQ(written.status, IoStatus::kDone);
  EXPECT_EQ(written.count, sent.size());
  std::vector<std::uint8_t> got(sent.size());
  std::size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = read(FPty->MasterFd(), got.data() + have, got.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(got, sent);
}

TEST_F(SerialDeviceTest, BlockedWriteIsCancelledByTheCloseEvent) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  // Far more than a pseudo-terminal buffers while the board reads nothing.
  const std::vector<std::uint8_t> sent = Pattern(1 << 20);
  WriteResult written;
  std::thread writer([&] { written = device->Write(sent, *FClose); });
  // The close event may be set before or during the write; either way the write stops with Closed
  // and only part of the block goes out.
  FClose->Set();
  writer.join();
  EXPECT_EQ(written.status, IoStatus::Closed);
  EXPECT_LT(written.count, sent.size());
}

TEST_F(SerialDeviceTest, BlockedWriteGivesUpOnTheAbortEventAndCountsWhatWentOut) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  auto abort = Event::Create(false);
  ASSERT_TRUE(abort);
  const std::vector<std::uint8_t> sent = Pattern(1 << 20);
  WriteResult written;
  std::thread writer([&] { written = device->Write(sent, *FClose, abort.get()); });
  abort->Set();
  writer.join();
  EXPECT_EQ(written.status, IoStatus::kAborted);
  EXPECT_LT(written.count, sent.size());
  // BytesWritten matches the partial count, so a caller can tell how much reached the line before
  // the stop.
  EXPECT_EQ(device->BytesWritten(), written.count);
  // The line stays usable: the next write goes out once the board reads.
  abort->Reset();
  // Exactly the bytes that went out are read back, which gives the line room for the next write.
  std::vector<std::uint8_t> drained(written.count);
  std::size_t have = 0;
  while (have < drained.size()) {
    const ssize_t n = read(FPty->MasterFd(), drained.data() + have, drained.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(device->Write(Pattern(10), *FClose, abort.get()).status, IoStatus::kDone);
  // The counter keeps adding up across writes: the aborted part plus these 10 bytes.
  EXPECT_EQ(device->BytesWritten(), written.count + 10);
}

// The writer may see a stop only after the board has read on and the line
// has room again: the stop still wins, and nothing more of the block goes.
TEST_F(SerialDeviceTest, AStopGivenBeforeTheWriteWinsOverALineWithRoom) {
  auto device = OpenSlave();
  ASSERT_TRUE(device);
  auto abort = Event::Create(false);
  ASSERT_TRUE(abort);
  // The abort event is set before Write is called.
  abort->Set();
  const WriteResult written = device->Write(Pattern(64), *FClose, abort.get());
  EXPECT_EQ(written.status, IoStatus::kAborted);
  EXPECT_EQ(written.count, 0u);
  EXPECT_EQ(device->BytesWritten(), 0u);
  // poll waits 100 ms for input on the master end; 0 means not a single byte arrived.
  pollfd master{FPty->MasterFd(), POLLIN, 0};
  EXPECT_EQ(poll(&master, 1, 100), 0) << "no byte reached the board";
}

}  // namespace
}  // namespace lcdpic::platform
