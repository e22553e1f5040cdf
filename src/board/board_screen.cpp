/*
 * Keeps the watched board's screen state. The handlers built by Handlers apply each change under
 * FLock and then call Changed, which calls the viewer's callback only if none is outstanding since
 * the last Snapshot or SetOnChange. Accepted clears the panel memory and starts the rate clock.
 * Payload draws each arriving run through DrawPayload, and Completed records the picture number
 * and the final rate. Log lines go into a bounded deque, and a run of identical acknowledgements
 * is folded into one counted line.
 */
#include "board/board_screen.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/board_log.h"
#include "platform/status.h"
#include "protocol/constants.h"
#include "protocol/wire.h"

namespace lcdpic::board {

namespace p = lcdpic::protocol;

namespace {

constexpr std::size_t kLogBytes = 16;  // bytes shown of a run in one log line

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string FrameText(const std::vector<std::uint8_t>& frame) {
  if (frame[p::kFrameCodeIndex] == p::kCmdLinkTest) {
    return "link test, code " + std::to_string(frame[p::kFrameParamIndex]);
  }
  return "header: picture " + std::to_string(frame[p::kHeaderNumberIndex]) + ", " +
         SizeText(p::ReadLe16(frame, p::kHeaderWidthIndex), p::ReadLe16(frame, p::kHeaderHeightIndex));
}

// LineError breaks out of the switch, so its text, with the OS error in words, is built after it;
// the other ends return fixed text.
std::string EndText(const TLineResult& result) {
  switch (result.End) {
    case TLineResult::TEnd::Stopped:
      return "board stopped";
    case TLineResult::TEnd::HungUp:
      return "line closed by the hang-up fault";
    case TLineResult::TEnd::LineError:
      break;
  }
  return "line error: " + platform::SystemWords(result.Cause);
}

}  // namespace

// The memory holds the whole panel, Width x Height x kBytesPerPixel bytes, all zero at first.
TBoardScreen::TBoardScreen(p::TLcdSize panel) {
  FState.Panel = panel;
  FState.Memory.assign(static_cast<std::size_t>(panel.Width) * panel.Height * p::kBytesPerPixel, 0);
}

// Clearing FNotified lets the new callback be called on the next change, even if the old one was
// still owed a snapshot.
void TBoardScreen::SetOnChange(std::function<void()> onChange) {
  std::lock_guard lock(FLock);
  FOnChange = std::move(onChange);
  FNotified = false;
}

// Taking a snapshot clears FNotified, so the next change calls OnChange again. While a picture is
// being received, the rate is worked out here from the bytes received so far over the time since
// its header was accepted.
TScreenState TBoardScreen::Snapshot() const {
  std::lock_guard lock(FLock);
  FNotified = false;
  TScreenState state = FState;
  state.Log.assign(FLog.begin(), FLog.end());
  if (state.Phase == TScreenPhase::Receiving) {
    const double seconds = std::chrono::duration<double>(TClock::now() - FStarted).count();
    state.BytesPerSecond = seconds > 0 ? static_cast<double>(state.Received) / seconds : 0;
  }
  return state;
}

// Called with the lock held.
void TBoardScreen::Changed() {
  // Once the callback has been called, later changes only update the state until Snapshot clears
  // the flag. OnChange runs with FLock held, so it must not call Snapshot or SetOnChange on the
  // same thread.
  if (FNotified || !FOnChange) return;
  FNotified = true;
  FOnChange();
}

// Called with the lock held.
void TBoardScreen::AddLog(std::string text) {
  // Any plain entry ends an acknowledgement run, so the next ack starts a new line. The deque
  // keeps at most kLogLines entries and drops the oldest.
  FAckRun = 0;
  FLog.push_back(std::move(text));
  if (FLog.size() > kLogLines) FLog.pop_front();
  ++FState.LogVersion;
}

// A run of acknowledgements is one line that counts them, so a picture's
// hundreds of them do not push its header out of the log.
void TBoardScreen::AddAck(std::uint8_t byte) {
  const std::string hex = HexBytes({byte});
  // A run continues only while the byte matches the run's byte. For example, three acks of 0xcc in
  // a row leave one line, "ack cc sent x3", rewritten in place, with LogVersion bumped so a viewer
  // notices.
  if (FAckRun > 0 && FAckRunByte == byte && !FLog.empty()) {
    ++FAckRun;
    FLog.back() = "ack " + hex + " sent x" + std::to_string(FAckRun);
    ++FState.LogVersion;
    return;
  }
  // AddLog resets FAckRun, so the new run is started only after it.
  AddLog("ack " + hex + " sent");
  FAckRunByte = byte;
  FAckRun = 1;
}

// The panel is cleared for every accepted header, so a picture smaller than the panel is not
// framed by the previous picture's pixels.
void TBoardScreen::Accepted(const TBoardPicture& current, std::size_t expected) {
  FState.Phase = TScreenPhase::Receiving;
  FState.Number = current.Number;
  FState.Width = current.Width;
  FState.Height = current.Height;
  FState.Received = 0;
  FState.Expected = expected;
  FState.BytesPerSecond = 0;
  ++FState.Accepted;
  std::fill(FState.Memory.begin(), FState.Memory.end(), 0);
  FStarted = TClock::now();
}

// Payload byte i belongs to row i / rowBytes of the picture; the panel's rows
// may be longer than the picture's.
void DrawPayload(std::vector<std::uint8_t>& memory, int panelWidth, int pictureWidth,
                 const std::uint8_t* payload, std::size_t offset, std::size_t count) {
  const std::size_t rowBytes = static_cast<std::size_t>(pictureWidth) * p::kBytesPerPixel;
  const std::size_t panelRowBytes = static_cast<std::size_t>(panelWidth) * p::kBytesPerPixel;
  // A picture of zero width, or wider than the panel, is not drawn at all.
  if (rowBytes == 0 || rowBytes > panelRowBytes) return;
  std::size_t at = offset;
  const std::size_t end = offset + count;
  while (at < end) {
    // Each step copies up to the end of the current picture row. For example, with rowBytes 4,
    // panelRowBytes 10, offset 6 and count 5, bytes 6..7 go to 12 (n=2), then bytes 8..10 go to 20
    // (n=3).
    const std::size_t row = at / rowBytes;
    const std::size_t column = at % rowBytes;
    const std::size_t n = std::min(end - at, rowBytes - column);
    const std::size_t target = row * panelRowBytes + column;
    // A run reaching below the panel stops the drawing, and the rest of it is dropped.
    if (target + n > memory.size()) return;
    std::memcpy(memory.data() + target, payload + at, n);
    at += n;
  }
}

std::vector<std::uint8_t> DrawPicture(const TBoardPicture& picture, p::TLcdSize panel) {
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(panel.Width) * panel.Height * p::kBytesPerPixel, 0);
  DrawPayload(memory, panel.Width, picture.Width, picture.Payload.data(), 0, picture.Payload.size());
  return memory;
}

// Received becomes the end of this run, not a running sum, so it reflects the latest call's
// position.
void TBoardScreen::Payload(const TBoardPicture& current, std::size_t offset, std::size_t count) {
  DrawPayload(FState.Memory, FState.Panel.Width, current.Width, current.Payload.data(), offset, count);
  FState.Received = offset + count;
}

// StoredNumbers stays sorted and without duplicates: a number already kept is not added again, and
// a new one is inserted at its sorted place.
void TBoardScreen::Completed(const TBoardPicture& picture) {
  FState.Phase = TScreenPhase::Complete;
  FState.Received = picture.Payload.size();
  auto& numbers = FState.StoredNumbers;
  if (std::find(numbers.begin(), numbers.end(), picture.Number) == numbers.end()) {
    numbers.insert(std::upper_bound(numbers.begin(), numbers.end(), picture.Number), picture.Number);
  }
  // The final rate covers the time from the header's acceptance to completion.
  const double seconds = std::chrono::duration<double>(TClock::now() - FStarted).count();
  FState.BytesPerSecond = seconds > 0 ? static_cast<double>(FState.Received) / seconds : 0;
  AddLog("picture " + std::to_string(picture.Number) + " complete: " + SizeText(picture.Width, picture.Height) +
         ", " + std::to_string(picture.Payload.size()) + " bytes");
}

// locked wraps a change so that it runs under FLock and is followed by Changed. The handler's
// arguments are passed on to the change as lvalues.
TVirtualBoardEvents TBoardScreen::Handlers() {
  // Every handler changes the state under the lock and tells the viewer.
  auto locked = [this](auto change) {
    return [this, change](auto&&... args) {
      std::lock_guard lock(FLock);
      change(args...);
      Changed();
    };
  };
  TVirtualBoardEvents events;
  events.OnFrame = locked([this](const std::vector<std::uint8_t>& frame) { AddLog(FrameText(frame)); });
  events.OnIgnored = locked([this](const std::vector<std::uint8_t>& bytes) {
    AddLog("stray bytes received (" + std::to_string(bytes.size()) + "): " + HexBytes(bytes, kLogBytes));
  });
  // Dropped replies are handled before kind is looked at. A sent acknowledgement goes to AddAck by
  // its first byte, so runs of it share one log line.
  events.OnReply = locked([this](TReplyKind kind, const std::vector<std::uint8_t>& bytes, bool dropped) {
    if (dropped) {
      AddLog("fault: " + std::string(kind == TReplyKind::Echo ? "echo " : "ack ") + HexBytes(bytes, kLogBytes) +
             " not sent");
    } else if (kind == TReplyKind::Garbage) {
      AddLog("fault: stray bytes sent: " + HexBytes(bytes, kLogBytes));
    } else if (kind == TReplyKind::Chatter) {
      AddLog("fault: chatter after the last acknowledgement: " + HexBytes(bytes, kLogBytes));
    } else if (kind == TReplyKind::Echo) {
      // The code is read at kEchoCodeIndex, so the echo must reach that index.
      AddLog("echo sent, code " + std::to_string(bytes[p::kEchoCodeIndex]));
    } else {
      AddAck(bytes.front());
    }
  });
  events.OnAccepted = locked(
      [this](const TBoardPicture& current, std::size_t expected) { Accepted(current, expected); });
  // The second size argument is not used by the screen.
  events.OnPayload = locked([this](const TBoardPicture& current, std::size_t, std::size_t offset,
                                   std::size_t count) { Payload(current, offset, count); });
  events.OnPicture = locked([this](const TBoardPicture& picture) { Completed(picture); });
  events.OnAbandoned = locked([this](int number, std::size_t received, std::size_t expected) {
    FState.Phase = TScreenPhase::CutOff;
    AddLog("picture " + std::to_string(number) + " cut off: its payload stopped after " +
           std::to_string(received) + " of " + std::to_string(expected) + " bytes");
  });
  // A hang-up marks the picture cut off only while one is being received; a completed picture
  // keeps its phase.
  events.OnHangUp = locked([this](std::int64_t payloadBytes) {
    if (FState.Phase == TScreenPhase::Receiving) FState.Phase = TScreenPhase::CutOff;
    AddLog("fault: hang-up after " + std::to_string(payloadBytes) + " payload bytes");
  });
  events.OnRefused = locked([this](const std::vector<std::uint8_t>&, const std::string& reason) {
    AddLog("header refused: " + reason);
  });
  events.OnOverrun = locked([this](const std::vector<std::uint8_t>& dropped) {
    AddLog("overrun: nobody reads, reply " + HexBytes(dropped, kLogBytes) + " dropped");
  });
  // The end is kept in the state as well as in the log, so a viewer can show why the line ended.
  events.OnLineEnd = locked([this](const TLineResult& result) {
    FState.LineEnded = true;
    FState.LineEnd = result.End;
    AddLog(EndText(result));
  });
  return events;
}

}  // namespace lcdpic::board
