// The LCD board as seen from the serial line: a state machine that takes the
// bytes as they arrive, in any split, and says what the board sends back and
// when. It knows nothing of file descriptors or clocks; the caller passes the
// time of each arrival and carries out the outputs (see board/board_line.h).
//
// Wire behaviour:
// - a link test frame is echoed whole;
// - a picture header is acknowledged, then width x height x 2 payload bytes
//   are taken, with an acknowledgement after every 1024 of them and after
//   the last one (followed by the chatter option's bytes, if any); the
//   picture is then kept under its number;
// - a header numbered 0 or larger than the panel is refused (reported, not
//   acknowledged; its payload then reads as stray bytes), so what the board
//   holds stays within 255 pictures of the panel's size;
// - bytes that start no known frame are ignored and reported;
// - a picture whose payload stops coming for longer than the stall limit is
//   abandoned, so a tool that gave up and starts again from a header is
//   understood.
//
// Threads: Feed, Idle and SetOptions on one thread (the line's); the events
// are raised there. Pictures, Picture and PictureNumbers may be called from
// any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/constants.h"
#include "protocol/lcd_size.h"

namespace lcdpic::board {

// Fault modes and panel of an emulated board.
// Payload silence longer than this (plus the reply delay) abandons the
// picture: well above the tool's pauses between packets, well below its
// 2000 ms acknowledgement limit after which it starts again.
inline constexpr int kPayloadStallMs = static_cast<int>(protocol::kBoardPayloadTimeoutMs);

struct TBoardOptions {
  protocol::TLcdSize Panel{800, 480};
  bool Silent = false;           // never reply
  bool WrongEcho = false;        // echo a link test with another resolution code
  std::uint8_t AckByte = protocol::kAck77;  // the acknowledgement byte sent
  int AckDelayMs = 0;            // pause before every reply
  int DropAck = 0;               // skip the N-th acknowledgement once (0: none)
  std::int64_t HangupAfter = -1; // close the line after N payload bytes (<0: never)
  bool Garbage = false;          // a burst of stray bytes before every reply
  std::uint32_t GarbageSeed = 1; // makes the stray bytes repeatable
  int StallMs = kPayloadStallMs;  // payload silence that abandons a picture; tests shorten it
  // Bytes sent right after a picture's last acknowledgement, as a board
  // that reports something once it has the picture would: in the same
  // write as the acknowledgement (ChatterDelayMs 0) or that long after it.
  std::vector<std::uint8_t> Chatter;
  int ChatterDelayMs = 0;
};

// A picture as the board received it: RGB565, high byte first, top row first.
struct TBoardPicture {
  int Number = 0;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Payload;
};

// What the board does in answer to some input, in order.
struct TBoardOutput {
  enum class TKind { Send, HangUp };
  TKind Kind = TKind::Send;
  int DelayMs = 0;  // wait this long after the previous output (or the input)
  std::vector<std::uint8_t> Bytes;
};

// Why a reply was sent, for the log.
enum class TReplyKind { Echo, Ack, Garbage, Chatter };

struct TBoardEvents {
  // A complete, well-formed frame: its bytes as received.
  std::function<void(const std::vector<std::uint8_t>& frame)> OnFrame;
  // Bytes that started no known frame, as one run.
  std::function<void(const std::vector<std::uint8_t>& bytes)> OnIgnored;
  // A reply decided; Dropped when a fault mode swallowed it.
  std::function<void(TReplyKind kind, const std::vector<std::uint8_t>& bytes, bool dropped)>
      OnReply;
  std::function<void(const TBoardPicture& picture)> OnPicture;
  // A picture whose payload stopped coming: number, bytes received, bytes due.
  std::function<void(int number, std::size_t received, std::size_t expected)> OnAbandoned;
  // The hang-up fault fired after this many payload bytes.
  std::function<void(std::int64_t payloadBytes)> OnHangUp;
  // A picture header accepted: `current` holds its number and size; its
  // `expected` payload bytes follow.
  std::function<void(const TBoardPicture& current, std::size_t expected)> OnAccepted;
  // A picture header refused, with the reason.
  std::function<void(const std::vector<std::uint8_t>& frame, const std::string& reason)> OnRefused;
  // Payload bytes [offset, offset + count) of the picture being received have
  // arrived; `current` holds everything received so far. Raised once per
  // block of input, before the picture is complete, abandoned or cut off.
  std::function<void(const TBoardPicture& current, std::size_t expected, std::size_t offset,
                     std::size_t count)>
      OnPayload;
};

class TBoard {
 public:
  static constexpr int kStallMs = kPayloadStallMs;
  // Stray bytes go out this long before the reply they precede, so that the
  // tool's 20 ms read interval never joins them to it, even when the tool's
  // reader waits a while for a busy processor.
  static constexpr int kGarbageLeadMs = 150;

  explicit TBoard(TBoardOptions options);

  // Takes bytes that arrived at nowMs (any monotonic millisecond clock) and
  // returns what to send. After a hang-up every further byte is ignored.
  // Bytes are taken as they come, however late: a stall is judged only by
  // Idle(), which the line calls once nothing is waiting to be read.
  std::vector<TBoardOutput> Feed(const std::uint8_t* data, std::size_t length, std::uint64_t nowMs);

  // While a payload is being received: the time at which silence abandons
  // it, counted from the last byte received. Idle(nowMs) abandons it once
  // that time has passed, so a picture cut off half way is reported even
  // when nothing more arrives.
  std::optional<std::uint64_t> StallDeadlineMs() const;
  void Idle(std::uint64_t nowMs);

  // Changes the fault modes from the next byte on; the panel stays.
  void SetOptions(const TBoardOptions& options);

  TBoardEvents Events;

  const TBoardOptions& Options() const { return FOptions; }
  // The pictures kept, the last one per number; copies, so safe to read
  // while the line runs.
  std::map<int, TBoardPicture> Pictures() const;
  std::optional<TBoardPicture> Picture(int number) const;
  std::vector<int> PictureNumbers() const;
  bool HungUp() const { return FHungUp; }
  std::int64_t PayloadBytes() const { return FPayloadBytes; }

 private:
  void TakeByte(std::uint8_t byte, std::vector<TBoardOutput>& out);
  void TakeFrameByte(std::uint8_t byte, std::vector<TBoardOutput>& out);
  void TakePayloadByte(std::uint8_t byte, std::vector<TBoardOutput>& out);
  void HandleFrame(const std::vector<std::uint8_t>& frame, std::vector<TBoardOutput>& out);
  void StartPicture(const std::vector<std::uint8_t>& frame, std::vector<TBoardOutput>& out);
  std::string RefusalReason(int number, int width, int height) const;
  void AbandonIfStalled(std::uint64_t nowMs);
  void ReportPayload();
  void Resync(std::vector<TBoardOutput>& out);
  void FlushIgnored();
  bool CheckHangUp(std::vector<TBoardOutput>& out);
  void CompletePicture();
  void Acknowledge(std::vector<TBoardOutput>& out);
  void AcknowledgeLast(std::vector<TBoardOutput>& out);
  void Reply(TReplyKind kind, std::vector<std::uint8_t> bytes, std::vector<TBoardOutput>& out);
  std::vector<std::uint8_t> GarbageBurst(std::size_t maxLength);
  std::size_t ExpectedFrameLength() const;

  TBoardOptions FOptions;
  std::vector<std::uint8_t> FFrame;    // bytes of the frame being gathered
  std::vector<std::uint8_t> FIgnored;  // run of ignored bytes not yet reported
  bool FInPayload = false;
  TBoardPicture FCurrent;
  std::size_t FExpected = 0;
  std::size_t FReported = 0;  // payload bytes of FCurrent already reported
  std::uint64_t FLastByteMs = 0;
  int FAcks = 0;
  bool FHungUp = false;
  std::int64_t FPayloadBytes = 0;
  mutable std::mutex FPicturesLock;  // FPictures is read by other threads
  std::map<int, TBoardPicture> FPictures;
  std::mt19937 FRandom;
};

}  // namespace lcdpic::board
