#include "board/board.h"

#include <algorithm>
#include <string>
#include <utility>

#include "protocol/constants.h"
#include "protocol/wire.h"

namespace lcdpic::board {

namespace p = lcdpic::protocol;

namespace {

// Before an echo a burst must stay under 3 bytes: the tool takes index 2 of
// any block of 3 bytes or more as the echoed code.
constexpr std::size_t kGarbageBeforeEcho = 2;
constexpr std::size_t kGarbageBeforeAck = 8;

bool IsAckByte(std::uint8_t byte) {
  return byte == p::kAck77 || byte == p::kAck88 || byte == p::kAck99;
}

bool IsFlowControl(std::uint8_t byte) { return byte == p::kXon || byte == p::kXoff; }

}  // namespace

TBoard::TBoard(TBoardOptions options) : FOptions(options), FRandom(options.GarbageSeed) {}

std::vector<TBoardOutput> TBoard::Feed(const std::uint8_t* data, std::size_t length,
                                       std::uint64_t nowMs) {
  std::vector<TBoardOutput> out;
  if (FHungUp || length == 0) return out;

  // Bytes that reach the board are never judged late: they may have waited
  // in the line while the board was busy. Only Idle() on a silent line
  // abandons a picture.
  FLastByteMs = nowMs;

  for (std::size_t i = 0; i < length && !FHungUp; ++i) TakeByte(data[i], out);
  ReportPayload();
  FlushIgnored();
  return out;
}

std::optional<std::uint64_t> TBoard::StallDeadlineMs() const {
  if (!FInPayload) return std::nullopt;
  const int replyLead = FOptions.AckDelayMs + (FOptions.Garbage ? kGarbageLeadMs : 0);
  return FLastByteMs + static_cast<std::uint64_t>(FOptions.StallMs + replyLead);
}

void TBoard::Idle(std::uint64_t nowMs) {
  if (!FHungUp) AbandonIfStalled(nowMs);
}

void TBoard::AbandonIfStalled(std::uint64_t nowMs) {
  const auto deadline = StallDeadlineMs();
  if (!deadline || nowMs <= *deadline) return;
  if (Events.OnAbandoned) Events.OnAbandoned(FCurrent.Number, FCurrent.Payload.size(), FExpected);
  FInPayload = false;
  FCurrent = {};
}

void TBoard::SetOptions(const TBoardOptions& options) {
  const protocol::TLcdSize panel = FOptions.Panel;
  FOptions = options;
  FOptions.Panel = panel;
}

std::map<int, TBoardPicture> TBoard::Pictures() const {
  std::lock_guard lock(FPicturesLock);
  return FPictures;
}

std::optional<TBoardPicture> TBoard::Picture(int number) const {
  std::lock_guard lock(FPicturesLock);
  const auto found = FPictures.find(number);
  if (found == FPictures.end()) return std::nullopt;
  return found->second;
}

std::vector<int> TBoard::PictureNumbers() const {
  std::lock_guard lock(FPicturesLock);
  std::vector<int> numbers;
  for (const auto& [number, picture] : FPictures) numbers.push_back(number);
  return numbers;
}

void TBoard::ReportPayload() {
  if (!FInPayload || FCurrent.Payload.size() == FReported) return;
  const std::size_t from = FReported;
  FReported = FCurrent.Payload.size();
  if (Events.OnPayload) Events.OnPayload(FCurrent, FExpected, from, FReported - from);
}

void TBoard::TakeByte(std::uint8_t byte, std::vector<TBoardOutput>& out) {
  if (FInPayload) {
    TakePayloadByte(byte, out);
  } else {
    TakeFrameByte(byte, out);
  }
}

std::size_t TBoard::ExpectedFrameLength() const {
  switch (FFrame[p::kFrameCodeIndex]) {
    case p::kCmdLinkTest:
      return p::kLinkTestFrameLength;
    case p::kCmdPictureHeader:
      return p::kPictureHeaderLength;
    default:
      return 0;
  }
}

void TBoard::TakeFrameByte(std::uint8_t byte, std::vector<TBoardOutput>& out) {
  if (FFrame.empty() && byte != p::kFrameHead) {
    FIgnored.push_back(byte);
    return;
  }
  FFrame.push_back(byte);
  if (FFrame.size() <= p::kFrameCodeIndex) return;

  const std::size_t expected = ExpectedFrameLength();
  if (expected == 0) {
    Resync(out);
    return;
  }
  if (FFrame.size() < expected) return;

  if (!p::EndsWithTail(FFrame)) {
    Resync(out);
    return;
  }
  FlushIgnored();
  std::vector<std::uint8_t> frame;
  frame.swap(FFrame);
  HandleFrame(frame, out);
}

// The bytes gathered so far are no frame: the head is ignored and the rest
// is read again, since a real head may hide among them.
void TBoard::Resync(std::vector<TBoardOutput>& out) {
  std::vector<std::uint8_t> rest(FFrame.begin() + 1, FFrame.end());
  FIgnored.push_back(FFrame.front());
  FFrame.clear();
  for (const std::uint8_t byte : rest) TakeByte(byte, out);
}

void TBoard::FlushIgnored() {
  if (FIgnored.empty()) return;
  if (Events.OnIgnored) Events.OnIgnored(FIgnored);
  FIgnored.clear();
}

void TBoard::HandleFrame(const std::vector<std::uint8_t>& frame, std::vector<TBoardOutput>& out) {
  if (Events.OnFrame) Events.OnFrame(frame);

  if (frame[p::kFrameCodeIndex] == p::kCmdLinkTest) {
    std::vector<std::uint8_t> echo = frame;
    if (FOptions.WrongEcho) {
      // Another valid code, never the one received.
      echo[p::kEchoCodeIndex] = static_cast<std::uint8_t>(echo[p::kEchoCodeIndex] % 5 + 1);
    }
    Reply(TReplyKind::Echo, std::move(echo), out);
    return;
  }

  StartPicture(frame, out);
}

std::string TBoard::RefusalReason(int number, int width, int height) const {
  if (number == 0) return "picture number 0 is outside 1..255";
  if (width > FOptions.Panel.Width || height > FOptions.Panel.Height) {
    return "picture " + std::to_string(width) + "x" + std::to_string(height) + " is larger than the panel " +
           std::to_string(FOptions.Panel.Width) + "x" + std::to_string(FOptions.Panel.Height);
  }
  return {};
}

void TBoard::StartPicture(const std::vector<std::uint8_t>& frame, std::vector<TBoardOutput>& out) {
  const int number = frame[p::kHeaderNumberIndex];
  const int width = p::ReadLe16(frame, p::kHeaderWidthIndex);
  const int height = p::ReadLe16(frame, p::kHeaderHeightIndex);
  if (const std::string reason = RefusalReason(number, width, height); !reason.empty()) {
    if (Events.OnRefused) Events.OnRefused(frame, reason);
    return;
  }
  FCurrent = {};
  FCurrent.Number = number;
  FCurrent.Width = width;
  FCurrent.Height = height;
  FExpected = static_cast<std::size_t>(width) * height * p::kBytesPerPixel;
  FReported = 0;
  FCurrent.Payload.reserve(FExpected);
  if (Events.OnAccepted) Events.OnAccepted(FCurrent, FExpected);
  if (CheckHangUp(out)) return;
  if (FExpected == 0) {
    AcknowledgeLast(out);
    CompletePicture();
  } else {
    Acknowledge(out);
    FInPayload = true;
  }
}

void TBoard::TakePayloadByte(std::uint8_t byte, std::vector<TBoardOutput>& out) {
  FCurrent.Payload.push_back(byte);
  ++FPayloadBytes;
  if (CheckHangUp(out)) return;
  const std::size_t received = FCurrent.Payload.size();
  if (received == FExpected) {
    AcknowledgeLast(out);
    CompletePicture();
  } else if (received % p::kAckBlockBytes == 0) {
    Acknowledge(out);
  }
}

bool TBoard::CheckHangUp(std::vector<TBoardOutput>& out) {
  if (FOptions.HangupAfter < 0 || FPayloadBytes < FOptions.HangupAfter) return false;
  ReportPayload();
  FHungUp = true;
  FInPayload = false;
  out.push_back({TBoardOutput::TKind::HangUp, 0, {}});
  if (Events.OnHangUp) Events.OnHangUp(FPayloadBytes);
  return true;
}

void TBoard::CompletePicture() {
  ReportPayload();
  FInPayload = false;
  const int number = FCurrent.Number;
  {
    std::lock_guard lock(FPicturesLock);
    FPictures[number] = std::move(FCurrent);
  }
  FCurrent = {};
  // Only this thread changes the map, so the entry stays put unlocked.
  if (Events.OnPicture) Events.OnPicture(FPictures.at(number));
}

void TBoard::Acknowledge(std::vector<TBoardOutput>& out) {
  ++FAcks;
  if (FAcks == FOptions.DropAck) {
    if (Events.OnReply) Events.OnReply(TReplyKind::Ack, {FOptions.AckByte}, true);
    return;
  }
  Reply(TReplyKind::Ack, {FOptions.AckByte}, out);
}

// The picture's last acknowledgement, then the chatter: in the same write,
// or as a reply of its own after ChatterDelayMs. None when the
// acknowledgement itself was not sent.
void TBoard::AcknowledgeLast(std::vector<TBoardOutput>& out) {
  const std::size_t before = out.size();
  Acknowledge(out);
  if (FOptions.Chatter.empty() || out.size() == before) return;
  if (Events.OnReply) Events.OnReply(TReplyKind::Chatter, FOptions.Chatter, false);
  if (FOptions.ChatterDelayMs == 0) {
    out.back().Bytes.insert(out.back().Bytes.end(), FOptions.Chatter.begin(), FOptions.Chatter.end());
  } else {
    out.push_back({TBoardOutput::TKind::Send, FOptions.ChatterDelayMs, FOptions.Chatter});
  }
}

void TBoard::Reply(TReplyKind kind, std::vector<std::uint8_t> bytes,
                   std::vector<TBoardOutput>& out) {
  if (FOptions.Silent) {
    if (Events.OnReply) Events.OnReply(kind, bytes, true);
    return;
  }
  int delay = FOptions.AckDelayMs;
  if (FOptions.Garbage) {
    auto burst = GarbageBurst(kind == TReplyKind::Echo ? kGarbageBeforeEcho : kGarbageBeforeAck);
    if (Events.OnReply) Events.OnReply(TReplyKind::Garbage, burst, false);
    out.push_back({TBoardOutput::TKind::Send, delay, std::move(burst)});
    delay = kGarbageLeadMs;
  }
  if (Events.OnReply) Events.OnReply(kind, bytes, false);
  out.push_back({TBoardOutput::TKind::Send, delay, std::move(bytes)});
}

// Stray bytes the tool must ignore: never flow control characters, and
// neither beginning nor ending with an acknowledgement byte (noise that ends
// with one is an acknowledgement by every sign the line gives, and so,
// after a picture's last packet, is noise that begins with one and goes on
// as chatter). Acknowledgement bytes inside a burst are what the tool must
// see through.
std::vector<std::uint8_t> TBoard::GarbageBurst(std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> lengthDist(1, maxLength);
  std::uniform_int_distribution<int> byteDist(0, 255);
  std::vector<std::uint8_t> burst(lengthDist(FRandom));
  for (std::size_t i = 0; i < burst.size(); ++i) {
    std::uint8_t byte;
    do {
      byte = static_cast<std::uint8_t>(byteDist(FRandom));
    } while (IsFlowControl(byte) || ((i == 0 || i + 1 == burst.size()) && IsAckByte(byte)));
    burst[i] = byte;
  }
  return burst;
}

}  // namespace lcdpic::board
