// TCommDevice: the one object through which the rest of the system uses the
// serial link. It owns the TComm (made on first use), gives it the board's
// line profile and the operator's baud rate, opens and closes it by name,
// writes byte arrays in pieces of at most kSendPieceSize bytes each followed
// by a drain wait and a pause, and hands every received block to OnReply.
//
// Everything runs on the window's thread. SendBytes processes that thread's
// pending messages while it waits for the writer to drain, so replies reach
// OnReply and the operator's StopSending and ClosePort run inside the wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/comm.h"
#include "serial/open_report.h"

namespace lcdpic::serial {

inline constexpr std::int32_t kSendPieceSize = 512;
inline constexpr std::uint32_t kDrainPollMs = 5;

// FPortState values.
inline constexpr std::uint8_t kPortClosed = 0;
inline constexpr std::uint8_t kPortOpenFailed = 2;
inline constexpr std::uint8_t kPortOpen = 3;
inline constexpr std::uint8_t kPortNeverUsed = 6;

// The board's line profile, given by ApplyDeviceSettings.
inline constexpr std::uint32_t kBoardReadIntervalMs = 20;
inline constexpr std::uint16_t kBoardXonXoffLimit = 512;
inline constexpr char kBoardXonChar = 0x11;
inline constexpr char kBoardXoffChar = 0x13;

inline constexpr const char* kReceiveErrorText = "This is Receive Error";

class TCommDevice {
 public:
  TCommDevice(std::string Name, bool CloseOnReply);
  virtual ~TCommDevice();
  TCommDevice(const TCommDevice&) = delete;
  TCommDevice& operator=(const TCommDevice&) = delete;

  // The component, made on first use; carries FBaudRate to it on every call.
  virtual TComm* GetComm();

  // Opens under Name, or under the last name used when Name is empty; true
  // at once when already open. LastOpen() says why an open failed, and after
  // a good one the rate the line actually runs at.
  bool OpenPort(const std::string& Name);
  void ClosePort();
  const TOpenReport& LastOpen() const { return FLastOpen; }

  // True once the line went away under an open port (the reader or writer
  // ended on a hang-up or failure): the device has closed the port and
  // raised OnPortLost. Cleared by the next OpenPort.
  bool PortLost() const { return FPortLost; }
  std::function<void()> OnPortLost;

  // Writes the first Count bytes of Bytes (Count is clamped to the array),
  // opening the port first when it is closed. False only when that open
  // failed; a stop ends it early with true.
  bool SendBytes(const std::vector<std::uint8_t>& Bytes, std::int32_t Count);
  void StopSending();

  void SetPortName(const std::string& Name) { FPortName = Name; }
  void SetModemHandler(TModemStateChangeEvent Handler);

  void CommReceiveData(TComm* Sender, const std::uint8_t* Buffer, std::uint16_t BufferLength);
  void CommReceiveError(TComm* Sender, std::uint32_t EventMask);
  void CommRequestHangup(TComm* Sender);

  const std::string& PortName() const { return FPortName; }
  const std::string& OpenName() const { return FOpenName; }

  std::int32_t FBaudRate = 0;
  bool FStopFlag = true;
  std::uint8_t FPortState = kPortNeverUsed;
  std::int32_t FSendDelay = 0;
  TReceiveDataEvent OnReply;

 private:
  void ApplyDeviceSettings(TComm& comm, const std::string& name);
  void WaitUntilDrained();

  std::string FPortName;
  std::string FOpenName;
  std::unique_ptr<TComm> FComm;
  bool FCloseOnReply;
  TOpenReport FLastOpen;
  bool FPortLost = false;
};

}  // namespace lcdpic::serial
