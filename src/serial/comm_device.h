// TCommDevice: the one object through which the rest of the system uses the
// serial link. It owns the TComm (made on first use), gives it the board's
// line profile and the operator's baud rate, opens and closes it by name,
// writes byte arrays in pieces of at most kSendPieceSize bytes each followed
// by a drain wait and a pause, and hands every received block to OnReply.
//
// Everything runs on the window's thread. SendBytes handles that thread's
// notices while it waits for the writer to drain and while it pauses
// (platform::WaitUntil), so replies reach OnReply and the operator's
// StopSending and ClosePort run inside the waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/comm.h"
#include "serial/line_profile.h"
#include "serial/open_report.h"

namespace lcdpic::serial {

inline constexpr std::int32_t kSendPieceSize = 512;

// How long a hang-up notice waits for the thread that sent it to end: the
// thread posts the notice just before it ends.
inline constexpr std::uint32_t kHangupSettleMs = 1000;

// Where the device's port stands, as the last open or close left it.
enum class TPortState : std::uint8_t {
  NeverUsed,   // neither opened nor closed yet
  Closed,      // closed by ClosePort (also after a lost line)
  OpenFailed,  // the last open failed; LastOpen() says why
  Open,
};

// How a wait for the writer to drain ended.
enum class TDrainResult : std::uint8_t {
  Drained,     // the writer has nothing left
  Stopped,     // StopSending was called (the writer gives up its block)
  Stalled,     // the line accepted no byte for FStallLimitMs
  WriterGone,  // port closed, line lost, or the writer ended on a failure
  Refused,     // the writer refused a piece (not for a full queue): not sent
  NotLeft,     // bytes were still in the port's output queue when their time ran out
};
// How a write or a wait for it ended, with the system's reason where there
// was one: the line's error when the line went away (WriterGone, Refused),
// else a refusal's own (Refused) or the failed wait's (NotLeft).
using TDrainStatus = platform::TStatus<TDrainResult>;

inline constexpr const char* kReceiveErrorText = "This is Receive Error";

// The receive error's text with the line-error bits a ClearError report
// holds, by name: "This is Receive Error (framing error, parity error)".
std::string ReceiveErrorText(std::uint32_t errors);

class TCommDevice {
 public:
  TCommDevice(std::string Name, bool CloseOnReply);
  virtual ~TCommDevice();
  TCommDevice(const TCommDevice&) = delete;
  TCommDevice& operator=(const TCommDevice&) = delete;

  // The component, made on first use; carries FBaudRate to it on every call.
  virtual TComm* GetComm();

  // Opens under Name, or under the last name used when Name is empty; true
  // at once when already open. LastOpen() says why an open failed (its
  // Status: the step and the system's error), and after a good one the rate
  // the line actually runs at.
  bool OpenPort(const std::string& Name);
  void ClosePort();
  const TOpenReport& LastOpen() const { return FLastOpen; }

  // True once the line went away under an open port (the reader or writer
  // ended on a hang-up or failure): the device has closed the port and
  // raised OnPortLost. Cleared by the next OpenPort.
  bool PortLost() const { return FPortLost; }
  std::function<void()> OnPortLost;
  // A framing, parity or overrun error on the line (the ClearError bits),
  // raised on the owning thread like OnPortLost; the owner decides who
  // hears of it (ReceiveErrorText names the bits).
  std::function<void(std::uint32_t errors)> OnLineError;

  // Writes the first Count bytes of Bytes (Count is clamped to the array),
  // opening the port first when it is closed. False only when that open
  // failed; a stop, a stuck line, a lost writer or a refused piece ends it
  // early with true, LastDrain() then says which and why. A
  // piece the writer refused for any reason but a full queue (which is
  // retried) is not counted: the write ends there.
  bool SendBytes(const std::vector<std::uint8_t>& Bytes, std::int32_t Count);
  void StopSending();

  // Waits, handling the thread's notices, until the writer has nothing
  // left, a stop, a stuck line or a writer that is gone (and why).
  TDrainStatus WaitUntilDrained();
  // Once the writer has drained: waits, handling the thread's notices,
  // until the port's output queue is empty and its last bytes have left,
  // for as long as they need at the line's rate plus kOutputLeaveMarginMs.
  // Drained then; Stopped, WriterGone (and why), or NotLeft with
  // LastUnsent() the bytes still queued, otherwise.
  TDrainStatus WaitUntilOutputLeft();
  std::uint32_t LastUnsent() const { return FLastUnsent; }
  std::uint32_t LastLeaveLimitMs() const { return FLastLeaveLimitMs; }

  // The writer exists, has not ended, and the line has not been lost.
  bool WriterAlive();
  // For a wait that ran out: true when the line has gone meanwhile. Its
  // hang-up notice is handled first, so the port is closed and reported
  // lost as always, and the caller says the port was lost instead of
  // blaming a silent board.
  bool LineWentAway();
  // The port is gone for good, so a retry can never succeed: its hang-up
  // was reported, the port is closed, or the line went away just now (its
  // notice then waited for, as LineWentAway does).
  bool LineLost();
  // How the last SendBytes ended its last drain wait (Drained when it had
  // nothing to write), and why.
  const TDrainStatus& LastDrain() const { return FLastDrain; }
  // Why the line went away (the failed read's or write's error), as the
  // first hang-up notice of the port's last open said; empty when nothing
  // was lost or nothing said why.
  const platform::OsError& LineError();

  // Replies handed over byte by byte as they arrive (true), or gathered
  // under the line's 20 ms read interval (false, the line profile). A
  // transfer whose replies are single acknowledgement bytes turns it on.
  void SetImmediateReplies(bool On);

  void SetPortName(const std::string& Name) { FPortName = Name; }
  void SetModemHandler(TModemStateChangeEvent Handler);

  void CommReceiveData(TComm* Sender, const std::uint8_t* Buffer, std::uint16_t BufferLength);
  void CommReceiveError(TComm* Sender, std::uint32_t EventMask);
  void CommRequestHangup(TComm* Sender);

  const std::string& PortName() const { return FPortName; }
  const std::string& OpenName() const { return FOpenName; }

  TPortState PortState() const { return FPortState; }
  bool PortOpen() const { return FPortState == TPortState::Open; }

  // The rate the component gets on every GetComm, so a change reaches an
  // open line at the next call; 0 until the owner sets one.
  std::int32_t BaudRate() const { return FBaudRate; }
  void SetBaudRate(std::int32_t Rate) { FBaudRate = Rate; }
  // The pause after each written piece, in ms.
  std::int32_t SendDelay() const { return FSendDelay; }
  void SetSendDelay(std::int32_t Ms) { FSendDelay = Ms; }
  // True from construction and from StopSending until the next SendBytes.
  bool StopRequested() const { return FStopFlag; }
  // How long a line may accept nothing before a write gives up, and how
  // long a hang-up notice waits for its thread to end; tests shorten them.
  std::uint32_t StallLimitMs() const { return FStallLimitMs; }
  void SetStallLimitMs(std::uint32_t Ms) { FStallLimitMs = Ms; }
  void SetHangupSettleMs(std::uint32_t Ms) { FHangupSettleMs = Ms; }

  TReceiveDataEvent OnReply;

 private:
  void ApplyDeviceSettings(TComm& comm, const std::string& name);
  void Pause(std::int32_t ms);
  platform::OsError LostLineError();

  std::string FPortName;
  std::string FOpenName;
  std::unique_ptr<TComm> FComm;
  bool FCloseOnReply;
  std::int32_t FBaudRate = 0;
  bool FStopFlag = true;
  TPortState FPortState = TPortState::NeverUsed;
  std::int32_t FSendDelay = 0;
  std::uint32_t FStallLimitMs = kLineStallLimitMs;
  std::uint32_t FHangupSettleMs = kHangupSettleMs;
  TDrainStatus FLastDrain;
  std::uint32_t FLastUnsent = 0;
  std::uint32_t FLastLeaveLimitMs = 0;
  TOpenReport FLastOpen;
  bool FPortLost = false;
};

}  // namespace lcdpic::serial
