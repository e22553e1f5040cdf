// TSendImgCmd: sends one picture. The header AA 06 <number> <width lo/hi>
// <height lo/hi> CC 33 C3 3C goes through the device; the payload follows in
// packets of FSendLen bytes, each handed to the writer and waited for until
// it has drained. With FWaitBack the board must acknowledge (0x77, 0x88 or
// 0x99 anywhere in a reply block) after the header, after every 1024 payload
// bytes and at the end, each within 2000 ms. Progress is reported whenever
// the bytes sent reach a multiple of 512, and once at the end.
//
// An acknowledgement belongs to the last frame or packet handed to the
// writer, whenever it is handled: it is latched from the moment the writer
// takes the packet, so one that comes back while the packet is still
// draining (a fast board, a busy machine) is never lost. While Execute runs
// the device hands replies over byte by byte, so the waits see each
// acknowledgement the moment it arrives.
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

  // Records the first acknowledgement byte of the block in FStep and in the
  // latch, whatever the stage; notes the first other byte as a stray.
  void DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                 std::uint16_t BufferLength) override;

  // True when the payload went out to the end, or when the device's stop
  // flag ended the transfer (then without the final report, and Failure()
  // says Stopped). False with no entry, no usable packet size, a header that
  // could not be sent, an acknowledgement that did not come within 2000 ms,
  // a line that accepted nothing for 2000 ms, or a writer that is gone
  // (port closed or line lost) before the picture was out; Failure() says
  // which. A stop ends every wait at once, the acknowledgement wait too.
  bool Execute() override;

  const pictures::TImgFile* FFileInfo = nullptr;
  std::uint8_t FImgIndex = 0;
  std::uint8_t FStep = 0;

 private:
  enum class TAckResult { Acked, TimedOut, Stopped, PortLost };
  TAckResult WaitForAck();
  void ClearLatch();
  bool DrainFailed(serial::TDrainResult drain);
  void Report(std::int32_t Sent, std::int32_t Total);

  bool FAcked = false;        // an acknowledgement since the last ClearLatch
  bool FStraySeen = false;    // another byte since then
  std::uint8_t FStray = 0;    // the first such byte
};

}  // namespace lcdpic::protocol
