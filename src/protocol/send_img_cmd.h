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
// fails. While Execute runs the device hands replies over byte by byte, so
// the waits see each acknowledgement the moment it arrives.
//
// Which bytes are acknowledgements (XON and XOFF never are):
// - before the last packet, a reply ends what the board sends: the run of
//   acknowledgement values that closes a read counts, noise ahead of it is
//   seen through, and a read that ends in another byte holds none;
// - after the last packet the board may go on talking: an acknowledgement
//   value that is the first thing it sends (since the last packet or the
//   last acknowledgement) counts with chatter behind it, in the same read or
//   a later one, and noise ahead of one is seen through as before;
// - once the count is complete the line must stay up for a settle time
//   (kSettleLatencyMs plus kSettleCharacters at the line's rate, from the
//   moment the last acknowledgement was handled): chatter without
//   acknowledgement values is ignored, and every acknowledgement value in
//   it, wherever it stands in a read, is one too many and fails the picture
//   (the count slipped). A doubled last acknowledgement is such a value
//   whether it shares the read of the last one or comes later within the
//   settle time; after the settle time the picture counts as sent and the
//   board's further bytes are no longer its.
// The failure names the unexpected bytes, never an acknowledgement counted.
//
// Without checking there is nothing to count: a picture counts as sent once
// its last byte has left the port (TCommDevice::WaitUntilOutputLeft).
//
// One command serves a whole download run: the caller changes FFileInfo and
// FImgIndex and calls Execute again for each picture or retry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

  // Counts the acknowledgements a block holds by the rules above and sets
  // FStep from the last; the other bytes are noted as strays (before the
  // count is complete) or as unexpected (after).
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
  void BeginFinalReplies();
  void TakeReply(std::span<const std::uint8_t> bytes);
  void TakeFinalReply(std::span<const std::uint8_t> bytes);
  static std::size_t TrailingAcks(std::span<const std::uint8_t> bytes);
  void CountAck(std::uint8_t ack);
  void NoteStrays(std::span<const std::uint8_t> bytes);
  TFailure Slipped(std::int32_t sent, std::int32_t total) const;
  bool DrainFailed(const serial::TDrainStatus& drain);
  void Report(std::int32_t Sent, std::int32_t Total);

  // How many stray or unexpected bytes a failure names.
  static constexpr std::size_t kNamedBytes = 8;

  int FAcksOwed = 0;              // acknowledgements the bytes handed to the writer bring
  int FAcksHeard = 0;             // acknowledgements received since the header
  bool FFinalOwed = false;        // the last packet is out: the final acknowledgement is owed
  bool FFirstSinceAck = true;     // nothing but acknowledgements since the last packet or one
  std::vector<std::uint8_t> FStrays;      // since the last acknowledgement, none themselves
  std::vector<std::uint8_t> FUnexpected;  // after the count was complete
};

}  // namespace lcdpic::protocol
