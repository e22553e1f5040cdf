// TSendImgCmd: sends one picture. The header AA 06 <number> <width lo/hi>
// <height lo/hi> CC 33 C3 3C goes through the device; the payload follows in
// packets of FSendLen bytes, each handed to the writer and waited for until
// it has drained. With FWaitBack the board must acknowledge (a block whose
// first byte is 0x77, 0x88 or 0x99) after the header, after every 1024
// payload bytes and at the end, each within 2000 ms. Progress is reported
// whenever the bytes sent reach a multiple of 512, and once at the end.
//
// One command serves a whole download run: the caller changes FFileInfo and
// FImgIndex and calls Execute again for each picture or retry.
#pragma once

#include <cstdint>

#include "protocol/cmd_base.h"

namespace lcdpic::pictures {
class TImgFile;
}

namespace lcdpic::protocol {

// FStep values.
inline constexpr std::uint8_t kStepHeader = 1;     // at the start, before the header
inline constexpr std::uint8_t kStepAck77 = 2;      // 0x77 handled
inline constexpr std::uint8_t kStepWaiting = 3;    // top of each payload pass
inline constexpr std::uint8_t kStepAck88 = 4;      // 0x88 handled
inline constexpr std::uint8_t kStepAck99 = 5;      // 0x99 handled

class TSendImgCmd : public TCmdBase {
 public:
  explicit TSendImgCmd(serial::TCommDevice& Device);

  // Records an acknowledgement byte in FStep, whatever the stage.
  void DoReceive(serial::TComm* Sender, const std::uint8_t* Buffer,
                 std::uint16_t BufferLength) override;

  // True when the payload went out to the end, or when the device's stop
  // flag ended the transfer (then without the final report). False with no
  // entry, no usable packet size, a header that could not be sent, an
  // acknowledgement that did not come within 2000 ms, or a writer that is
  // gone (port closed or line failed) before the picture was out.
  bool Execute() override;

  const pictures::TImgFile* FFileInfo = nullptr;
  std::uint8_t FImgIndex = 0;
  std::uint8_t FStep = 0;

 private:
  enum class TAckResult { Acked, TimedOut };
  TAckResult WaitForAck();
  bool Acked() const;
  void Report(std::int32_t Sent, std::int32_t Total);
};

}  // namespace lcdpic::protocol
