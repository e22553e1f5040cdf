// TCmdBase: one command to the LCD board, bound to the comm device for as
// long as it lives. Constructing a command makes it the device's reply
// handler (OnReply) and the component's send-empty handler; destroying it
// clears both, so no block or notice can reach a freed command. The command
// created last receives the replies.
//
// Everything runs on the window's thread. Replies arrive only while a wait
// lets that thread handle its notices (platform::WaitUntil); the waits wake
// on the notice itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/constants.h"
#include "protocol/failure.h"
#include "serial/comm_device.h"

namespace lcdpic::serial {
class TComm;
class TCommDevice;
}  // namespace lcdpic::serial

namespace lcdpic::protocol {

// Progress of a picture transfer: payload bytes sent so far, payload length.
using TSendProgressEvent = std::function<void(std::int32_t Sent, std::int32_t Total)>;

class TCmdBase {
 public:
  explicit TCmdBase(serial::TCommDevice& Device);
  virtual ~TCmdBase();
  TCmdBase(const TCmdBase&) = delete;
  TCmdBase& operator=(const TCmdBase&) = delete;

  // Copies the block to the start of FReply; bytes past its end keep their
  // old values. A block longer than FReply is cut to FReply's size.
  virtual void DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                         std::uint16_t BufferLength);
  // The component's OnSendDataEmpty; no command needs it.
  virtual void DoSendEmpty(serial::TComm* Sender);
  // Sends the whole frame through the device; false only when the port was
  // closed and could not be opened.
  virtual bool Execute();

  // Why the last Execute failed or was stopped (Kind None after a success).
  const TFailure& Failure() const { return FFailure; }

  std::vector<std::uint8_t> FFrame;
  std::array<std::uint8_t, kReplyBufferSize> FReply{};
  serial::TCommDevice& FDevice;
  TSendProgressEvent FOnProgress;
  bool FWaitBack = false;
  std::int32_t FSendLen = 0;

 protected:
  // Records why Execute ends without success; returns false for the caller
  // to return.
  bool Fail(TFailure failure);

  // What a write's end means: Kind None when it drained, Stopped for the
  // operator's stop, else why the write failed with the system's reason
  // where there is one (a refused piece, a line that went away).
  TFailure DrainFailure(const serial::TDrainStatus& drain) const;
  // The port was lost: with the line's own reason (the failed read or
  // write) when the device knows it, else with `fallback`.
  TFailure PortLost(const platform::OsError& fallback = {}) const;
  // The port could not be opened, with the system's error at the failing
  // call.
  TFailure NotOpen() const;

  TFailure FFailure;
};

}  // namespace lcdpic::protocol
