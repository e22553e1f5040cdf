// The emulator's wire state machine: arbitrary bytes, split into arbitrary
// pieces arriving at arbitrary times, under every fault mode.
//
// Input: byte 0 chooses the fault modes, byte 1 the panel; then pieces, each
// one byte (length 1 to 64 in its low six bits, the pause before it in its
// top two) followed by that many line bytes.
#include <cstdlib>

#include "board/board.h"
#include "protocol/lcd_size.h"

namespace {

using lcdpic::board::TBoard;
using lcdpic::board::TBoardOptions;
using lcdpic::board::TBoardOutput;

// Below the stall limit, around it and well past it.
constexpr std::uint64_t kPausesMs[] = {0, 20, 1100, 5000};

TBoardOptions OptionsFrom(std::uint8_t modes, std::uint8_t panel) {
  TBoardOptions options;
  const auto& sizes = lcdpic::protocol::kLcdSizes;
  options.Panel = sizes[panel % sizes.size()].Size;
  options.Silent = modes & 0x01;
  options.WrongEcho = modes & 0x02;
  options.Garbage = modes & 0x04;
  options.DropAck = (modes >> 3) & 0x03;
  options.HangupAfter = (modes & 0x20) ? (modes >> 6) * 700 : -1;
  options.GarbageSeed = panel;
  return options;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  TBoard board(OptionsFrom(data[0], data[1]));
  board.Events.OnPicture = [](const lcdpic::board::TBoardPicture& picture) {
    Check(picture.Payload.size() == static_cast<std::size_t>(picture.Width) * picture.Height * 2);
  };
  board.Events.OnAbandoned = [](int, std::size_t received, std::size_t expected) { Check(received < expected); };

  std::uint64_t now = 0;
  std::size_t at = 2;
  while (at < size) {
    const std::uint8_t piece = data[at++];
    const std::size_t length = std::min<std::size_t>((piece & 0x3F) + 1u, size - at);
    now += kPausesMs[piece >> 6];
    const bool wasHungUp = board.HungUp();
    const std::vector<TBoardOutput> out = board.Feed(data + at, length, now);
    // Nothing comes back from a line that has hung up.
    if (wasHungUp) Check(out.empty());
    for (const TBoardOutput& o : out) {
      Check(o.DelayMs >= 0);
      if (o.Kind == TBoardOutput::TKind::HangUp) Check(board.HungUp());
    }
    at += length;
  }
  return 0;
}
