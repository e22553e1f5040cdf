// TSendImgCmd: sends one picture. The header AA 06 <number> <width lo/hi>
// <height lo/hi> CC 33 C3 3C goes through the device; the payload follows in
// packets of FSendLen bytes, each handed to the writer and waited for until
// it has drained. With FWaitBack the board must acknowledge (a reply block
// ending in 0x77, 0x88 or 0x99) after the header, after every 1024 payload
// bytes and at the end, each within 2000 ms. Progress is reported whenever
// the bytes sent reach a multiple of 512, and once at the end.
//
// A one-byte acknowledgement cannot be told from noise by its value, so the
// command counts them: the bytes handed to the writer so far are owed a
// known number, and a wait ends when that many have come. One that comes
// back while its packet is still draining (a fast board, a busy machine) is
// never lost; more than are owed means the count slipped, and the picture
// fails. After the last one the line must stay up, without a further
// acknowledgement, for a short settle time before the picture counts as
// sent. While Execute runs the device hands replies over byte by byte, so
// the waits see each acknowledgement the moment it arrives.
//
// One command serves a whole download run: the caller changes FFileInfo and
// FImgIndex and calls Execute again for each picture or retry.
#pragma once

#include <cstdint>

#include "protocol/cmd_base.h"
#include "serial/comm_device.h"

namespace lcdpic::pictures {
class TImgFile;
}

namespace lcdpic::protocol {

// FStep values.
inline constexpr std::uint8_t kStepHeader = 1;     // at the start, before the header
inline constexpr std::uint8_t kStepAck77 = 2;      // 0x77 handled
inline constexpr std::uint8_t kStepWaiting = 3;    // a packet was handed to the writer
inline constexpr std::uint8_t kStepAck88 = 4;      // 0x88 handled
inline constexpr std::uint8_t kStepAck99 = 5;      // 0x99 handled

class TSendImgCmd : public TCmdBase {
 public:
  explicit TSendImgCmd(serial::TCommDevice& Device);

  // A block whose last byte (flow control aside) is an acknowledgement byte
  // counts every acknowledgement byte that closes it (a reader that fell
  // behind hands two replies over as one) and sets FStep from the last;
  // any other block holds none, and its first byte is noted as a stray.
  void DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                 std::uint16_t BufferLength) override;

  // True when the payload went out to the end, or when the device's stop
  // flag ended the transfer (then without the final report, and Failure()
  // says Stopped). False with no entry, no usable packet size, a header that
  // could not be sent, an acknowledgement that did not come within 2000 ms,
  // more acknowledgements than were owed, a line that accepted nothing for
  // 2000 ms, or a writer that is gone (port closed or line lost) before the
  // picture was out or settled; Failure() says which. A stop ends every wait
  // at once, the acknowledgement wait too.
  bool Execute() override;

  // The line's latency in the settle time after the last acknowledgement
  // (kSettleLatencyMs); a test that needs the settle to outlast a busy
  // machine's scheduling makes it longer.
  std::uint32_t FSettleLatencyMs = kSettleLatencyMs;

  const pictures::TImgFile* FFileInfo = nullptr;
  // How long each acknowledgement may take; tests shorten it.
  std::uint32_t FAckLimitMs = kAckTimeoutMs;
  std::uint8_t FImgIndex = 0;
  std::uint8_t FStep = 0;

 private:
  enum class TAckResult { Acked, Slipped, TimedOut, Stopped, PortLost };
  TAckResult WaitForAck();
  // After the last acknowledgement: None when the line stayed up and quiet.
  TFailureKind Settle();
  std::uint32_t SettleMs() const;
  void ClearAcks();
  bool DrainFailed(serial::TDrainResult drain);
  void Report(std::int32_t Sent, std::int32_t Total);

  int FAcksOwed = 0;          // acknowledgements the bytes handed to the writer bring
  int FAcksHeard = 0;         // acknowledgements received since the header
  bool FStraySeen = false;    // a block without one since the last acknowledgement
  std::uint8_t FStray = 0;    // its first byte
};

}  // namespace lcdpic::protocol
