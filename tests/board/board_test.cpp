// The board's wire behaviour, fed the way a line delivers bytes: whole
// frames, single bytes, and runs that straddle frame and payload borders.
#include "board/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lcdpic::board {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A link test is seven bytes: head 0xAA, command 0x01, the code, and the four-byte tail CC 33 C3
// 3C.
Bytes LinkTest(std::uint8_t code) { return {0xAA, 0x01, code, 0xCC, 0x33, 0xC3, 0x3C}; }

// A header is eleven bytes: head, command 0x06, the picture number, width and height as 16-bit
// values low byte first, then the tail. Width 320 goes out as 0x40, 0x01.
Bytes Header(std::uint8_t number, int width, int height) {
  return {0xAA,
          0x06,
          number,
          static_cast<std::uint8_t>(width & 0xFF),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xFF),
          static_cast<std::uint8_t>(height >> 8),
          0xCC,
          0x33,
          0xC3,
          0x3C};
}

Bytes Payload(std::size_t length, std::uint8_t seed = 0) {
  Bytes payload(length);
  // Each byte is seed + 7·i taken modulo 256, so a lost, doubled or moved byte changes the
  // comparison, and pictures fed with different seeds differ.
  for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(seed + i * 7);
  return payload;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Feeds a byte stream in pieces of `step` bytes (0: all at once) at one
// instant and records every output, with the input offset it answered.
struct TRun {
  struct TAt {
    std::size_t AfterByte;  // input bytes fed when the output was produced
    TBoardOutput Output;
  };
  std::vector<TAt> Outputs;
  // One entry per stray-bytes report; how the board splits a run into reports may depend on how
  // the input was cut.
  std::vector<Bytes> Ignored;

  // Concatenates the bytes of every output whatever its kind, in the order produced.
  Bytes Sent() const {
    Bytes sent;
    for (const auto& at : Outputs) sent.insert(sent.end(), at.Output.Bytes.begin(), at.Output.Bytes.end());
    return sent;
  }
  std::vector<std::size_t> SendOffsets() const {
    std::vector<std::size_t> offsets;
    for (const auto& at : Outputs) {
      // Only sends count, so an offset marks exactly when a reply was decided.
      if (at.Output.Kind == TBoardOutput::TKind::Send) offsets.push_back(at.AfterByte);
    }
    return offsets;
  }
};

// The last piece is shorter when step does not divide the input: seven bytes in steps of 3 go in
// as 3, 3 and 1, recorded with offsets 3, 6 and 7. Every piece is fed at the same nowMs, so no
// stall can be seen.
TRun Feed(TBoard& board, const Bytes& input, std::size_t step = 1, std::uint64_t nowMs = 0) {
  TRun run;
  board.Events.OnIgnored = [&run](const Bytes& bytes) { run.Ignored.push_back(bytes); };
  // Zero means one piece holding the whole input.
  if (step == 0) step = input.size();
  for (std::size_t at = 0; at < input.size(); at += step) {
    const std::size_t n = std::min(step, input.size() - at);
    for (auto& output : board.Feed(input.data() + at, n, nowMs)) {
      run.Outputs.push_back({at + n, std::move(output)});
    }
  }
  return run;
}

TEST(BoardLinkTest, EchoesTheFrameWhateverTheSplit) {
  struct TCase {
    const char* Name;
    Bytes Input;
    std::size_t Step;
    Bytes Echo;
    Bytes Ignored;
  };
  const Bytes strayHead = {0x00, 0x55};
  const std::vector<TCase> cases = {
      {"whole frame", LinkTest(3), 0, LinkTest(3), {}},
      {"byte by byte", LinkTest(5), 1, LinkTest(5), {}},
      {"odd pieces", LinkTest(1), 3, LinkTest(1), {}},
      {"stray bytes before", Join({strayHead, LinkTest(2)}), 1, LinkTest(2), strayHead},
      {"two tests in one run", Join({LinkTest(2), LinkTest(4)}), 0, Join({LinkTest(2), LinkTest(4)}), {}},
      // A head followed by an unknown code is no frame; the real one after it is.
      {"unknown command then test", Join({{0xAA, 0x42}, LinkTest(4)}), 1, LinkTest(4), {0xAA, 0x42}},
      // A broken tail: the head is dropped and the bytes after it read again,
      // so the link test hidden inside is found.
      {"bad tail hides a frame", Join({{0xAA, 0x01, 0x03, 0xCC}, LinkTest(3)}), 0, LinkTest(3),
       {0xAA, 0x01, 0x03, 0xCC}},
      {"head repeated", Join({{0xAA}, LinkTest(3)}), 1, LinkTest(3), {0xAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh board per case keeps a half-read frame from leaking into the next case.
    TBoard board({});
    const TRun run = Feed(board, c.Input, c.Step);
    EXPECT_EQ(run.Sent(), c.Echo);
    Bytes ignored;
    // Stray bytes are compared as one run because the number of reports depends on the split.
    for (const auto& bytes : run.Ignored) ignored.insert(ignored.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(ignored, c.Ignored);
  }
}

// Lists 0, 1024, 2048 and so on below total, then total itself. For 153600 = 150·1024 the loop
// gives 150 values from 0 to 152576, and total adds the 151st. A total that is a multiple of 1024
// is still listed only once.
std::vector<std::size_t> EveryBlockUpTo(std::size_t total) {
  std::vector<std::size_t> at;
  for (std::size_t sent = 0; sent < total; sent += 1024) at.push_back(sent);
  at.push_back(total);
  return at;
}

TEST(BoardPicture, AcknowledgesHeaderEvery1024AndTheLastByte) {
  struct TCase {
    const char* Name;
    int Width, Height;
    std::vector<std::size_t> AckAfterPayload;  // payload bytes taken at each ack
  };
  const std::vector<TCase> cases = {
      {"1500 bytes: 1024 + 476", 25, 30, {0, 1024, 1500}},
      {"exactly 2048: last block is not acked twice", 32, 32, {0, 1024, 2048}},
      {"smaller than a block", 10, 10, {0, 200}},
      {"no pixels: the header ack is all", 0, 7, {0}},
      {"320 x 240, size read low byte first: 151 acks", 320, 240, EveryBlockUpTo(153600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoard board({});
    // Two payload bytes per pixel: 25·30·2 = 1500, 32·32·2 = 2048, 10·10·2 = 200, and 0·7 gives
    // none.
    const Bytes payload = Payload(static_cast<std::size_t>(c.Width) * c.Height * 2);
    const TRun run = Feed(board, Join({Header(9, c.Width, c.Height), payload}));

    std::vector<std::size_t> expected;
    // The eleven header bytes come before the payload, so the header's ack is decided at input
    // byte 11 and the first block's at 11 + 1024.
    for (const std::size_t at : c.AckAfterPayload) expected.push_back(11 + at);
    EXPECT_EQ(run.SendOffsets(), expected);
    // Every acknowledgement is the single byte 0x77.
    EXPECT_EQ(run.Sent(), Bytes(expected.size(), 0x77));

    ASSERT_EQ(board.Pictures().count(9), 1u);
    const TBoardPicture picture = board.Pictures().at(9);
    EXPECT_EQ(picture.Width, c.Width);
    EXPECT_EQ(picture.Height, c.Height);
    EXPECT_EQ(picture.Payload, payload);
  }
}

TEST(BoardPicture, PayloadBytesThatLookLikeFramesArePayload) {
  TBoard board({});
  // Seven bytes of link test, eleven of header and 22 filler bytes make the 40 bytes a 4 × 5
  // picture needs.
  const Bytes payload = Join({LinkTest(3), Header(2, 1, 1), Payload(2 * 20 - 18)});
  ASSERT_EQ(payload.size(), 40u);
  const TRun run = Feed(board, Join({Header(1, 4, 5), payload, LinkTest(3)}), 0);
  // 40 bytes is less than a block, so only the header and the last byte are acked; the link test
  // after the picture is a frame again and is echoed.
  EXPECT_EQ(run.Sent(), Join({{0x77, 0x77}, LinkTest(3)}));
  EXPECT_EQ(board.Pictures().at(1).Payload, payload);
  EXPECT_EQ(board.Pictures().count(2), 0u);
}

TEST(BoardPicture, KeepsEachPictureUnderItsNumberAndTheLatestWins) {
  TBoard board({});
  // Picture 3 arrives twice, first as 2 × 1 and then as 1 × 1, and the second replaces the first;
  // picture 200 stays as it came.
  Feed(board, Join({Header(3, 2, 1), Payload(4, 1), Header(200, 1, 2), Payload(4, 2),
                    Header(3, 1, 1), Payload(2, 3)}),
       0);
  ASSERT_EQ(board.Pictures().size(), 2u);
  EXPECT_EQ(board.Pictures().at(3).Width, 1);
  EXPECT_EQ(board.Pictures().at(3).Payload, Payload(2, 3));
  EXPECT_EQ(board.Pictures().at(200).Payload, Payload(4, 2));
}

TEST(BoardPicture, AStalledPayloadIsAbandonedAndANewHeaderUnderstood) {
  TBoard board({});
  int abandoned = -1;
  std::size_t received = 0;
  board.Events.OnAbandoned = [&](int number, std::size_t got, std::size_t) {
    abandoned = number;
    received = got;
  };
  // A 10 × 10 header expects 200 payload bytes; 150 of them arrive at time 1000.
  const Bytes first = Join({Header(4, 10, 10), Payload(150)});
  board.Feed(first.data(), first.size(), 1000);

  // A pause shorter than the stall limit: the header is taken as payload.
  const Bytes header = Header(5, 1, 1);
  // Silence of exactly the limit is not yet a stall: abandoning needs strictly more.
  board.Idle(1000 + TBoard::kStallMs);
  // These eleven header bytes become payload bytes 151 to 161.
  board.Feed(header.data(), header.size(), 1000 + TBoard::kStallMs);
  EXPECT_EQ(abandoned, -1);

  // Bytes that waited in the line however long are still taken as payload:
  // only a silent line abandons a picture.
  board.Feed(header.data(), header.size(), 1000 + 3 * TBoard::kStallMs);
  EXPECT_EQ(abandoned, -1);

  // A silent line past the limit: the tool gave up; its new header starts a
  // new picture.
  board.Idle(1000 + 4 * TBoard::kStallMs + 1);
  // The last byte came at 1000 + 3·kStallMs, so this is kStallMs + 1 of silence, one past the
  // limit.
  const auto out = board.Feed(header.data(), header.size(), 1000 + 4 * TBoard::kStallMs + 1);
  EXPECT_EQ(abandoned, 4);
  // 150 + 11 + 11 = 172 payload bytes had been taken.
  EXPECT_EQ(received, 172u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Bytes, Bytes{0x77});
  const Bytes pixel = {0x12, 0x34};
  board.Feed(pixel.data(), pixel.size(), 1000 + 4 * TBoard::kStallMs + 2);
  EXPECT_EQ(board.Pictures().at(5).Payload, pixel);
  // The abandoned picture is not stored, even in part.
  EXPECT_EQ(board.Pictures().count(4), 0u);
}

TEST(BoardFaults, ChangeOnlyWhatTheyName) {
  const Bytes session = Join({LinkTest(3), Header(1, 32, 48), Payload(3072)});  // acks at 0, 1024, 2048, 3072
  struct TCase {
    const char* Name;
    TBoardOptions Options;
    Bytes Sent;
    int Delay;    // DelayMs of every output
    int Dropped;  // replies decided but not sent
  };
  // Builds default options changed only by the given lambda, so each case differs from "normal" in
  // one setting.
  auto with = [](auto change) {
    TBoardOptions options;
    change(options);
    return options;
  };
  const Bytes fourAcks(4, 0x77);
  // Silent drops five replies: the echo and the four acks. DropAck = 2 drops the second
  // acknowledgement, the one after the first block, and the echo is not counted.
  const std::vector<TCase> cases = {
      {"normal", {}, Join({LinkTest(3), fourAcks}), 0, 0},
      {"silent", with([](auto& o) { o.Silent = true; }), {}, 0, 5},
      {"wrong echo", with([](auto& o) { o.WrongEcho = true; }), Join({LinkTest(4), fourAcks}), 0, 0},
      {"ack 0x88", with([](auto& o) { o.AckByte = 0x88; }), Join({LinkTest(3), Bytes(4, 0x88)}), 0, 0},
      {"ack 0x99", with([](auto& o) { o.AckByte = 0x99; }), Join({LinkTest(3), Bytes(4, 0x99)}), 0, 0},
      {"ack delay", with([](auto& o) { o.AckDelayMs = 150; }), Join({LinkTest(3), fourAcks}), 150, 0},
      {"second ack dropped", with([](auto& o) { o.DropAck = 2; }), Join({LinkTest(3), Bytes(3, 0x77)}), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoard board(c.Options);
    int dropped = 0;
    // The bool adds one for each reply that was decided but held back.
    board.Events.OnReply = [&](TReplyKind, const Bytes&, bool wasDropped) { dropped += wasDropped; };
    const TRun run = Feed(board, session, 0);
    EXPECT_EQ(run.Sent(), c.Sent);
    // The delay applies to every output, the echo included, not to acks alone.
    for (const auto& at : run.Outputs) EXPECT_EQ(at.Output.DelayMs, c.Delay);
    EXPECT_EQ(board.Pictures().at(1).Payload, Payload(3072)) << "the picture arrives in every mode";
    EXPECT_EQ(dropped, c.Dropped);
  }
}

TEST(BoardFaults, WrongEchoNeverSendsTheCodeItGot) {
  for (int code = 0; code < 256; ++code) {
    TBoardOptions options;
    options.WrongEcho = true;
    TBoard board(options);
    // Across all 256 codes the wrong echo stays within 1 to 5 and never equals the code received.
    const TRun run = Feed(board, LinkTest(static_cast<std::uint8_t>(code)), 0);
    const Bytes sent = run.Sent();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_NE(sent[2], code);
    EXPECT_GE(sent[2], 1);
    EXPECT_LE(sent[2], 5);
  }
}

TEST(BoardFaults, DropAckSkipsOnlyOnce) {
  TBoardOptions options;
  options.DropAck = 1;
  TBoard board(options);
  // Picture 1 is 1 × 1, so each picture has two acks: the header's and the last byte's.
  const TRun first = Feed(board, Join({Header(1, 1, 1), Payload(2)}), 0);
  const TRun second = Feed(board, Join({Header(2, 1, 1), Payload(2)}), 0);
  EXPECT_EQ(first.Sent(), Bytes{0x77});  // the header's ack was the one dropped
  // The drop counts over the board's whole life: the second picture keeps both its acks.
  EXPECT_EQ(second.Sent(), Bytes(2, 0x77));
}

TEST(BoardFaults, HangUpAfterExactlyNPayloadBytesThenDeaf) {
  struct TCase {
    const char* Name;
    std::int64_t After;
    std::size_t HangUpAtInput;  // input bytes fed when the hang-up came
    std::size_t Acks;
  };
  // A 40 × 40 picture has 3200 payload bytes. After 1500 the acks at 0 and 1024 are already out;
  // at 1024 the hang-up comes before that block's ack, and at 0 before even the header's.
  const std::vector<TCase> cases = {
      {"mid picture", 1500, 11 + 1500, 2},
      {"on a block border, before its ack", 1024, 11 + 1024, 1},
      {"right after the header, before its ack", 0, 11, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoardOptions options;
    options.HangupAfter = c.After;
    TBoard board(options);
    std::int64_t reported = -1;
    board.Events.OnHangUp = [&](std::int64_t bytes) { reported = bytes; };
    // Feeding one byte at a time pins the exact input byte of the hang-up; the link test after the
    // payload is never echoed because the board has gone deaf.
    const TRun run = Feed(board, Join({Header(1, 40, 40), Payload(3200), LinkTest(1)}), 1);
    ASSERT_FALSE(run.Outputs.empty());
    const auto& last = run.Outputs.back();
    EXPECT_EQ(last.Output.Kind, TBoardOutput::TKind::HangUp);
    EXPECT_EQ(last.AfterByte, c.HangUpAtInput);
    EXPECT_EQ(run.Outputs.size(), c.Acks + 1) << "nothing after the hang-up";
    EXPECT_EQ(reported, c.After);
    EXPECT_TRUE(board.HungUp());
    // A picture cut short by a hang-up is not stored.
    EXPECT_TRUE(board.Pictures().empty());
  }
}

TEST(BoardFaults, GarbageComesAheadOfEveryReplyAndIsNeverMistakenForOne) {
  TBoardOptions options;
  options.Garbage = true;
  options.AckDelayMs = 5;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    options.GarbageSeed = seed;
    TBoard board(options);
    // A 1 × 1 picture has only the header ack and the last-byte ack, so three replies are
    // expected, each preceded by a burst.
    const TRun run = Feed(board, Join({LinkTest(2), Header(1, 1, 1), Payload(2)}), 0);
    // garbage, echo, garbage, ack, garbage, ack
    ASSERT_EQ(run.Outputs.size(), 6u);
    // Even outputs are bursts and each odd output is the reply that follows it.
    for (std::size_t i = 0; i < 6; i += 2) {
      const Bytes& burst = run.Outputs[i].Output.Bytes;
      const auto& reply = run.Outputs[i + 1].Output;
      ASSERT_FALSE(burst.empty());
      EXPECT_EQ(run.Outputs[i].Output.DelayMs, 5) << "the burst keeps the reply delay";
      EXPECT_GE(reply.DelayMs, 50) << "the tool's 20 ms read interval must not join them";
      for (const std::uint8_t end : {burst.front(), burst.back()}) {
        EXPECT_NE(end, 0x77);
        EXPECT_NE(end, 0x88);
        EXPECT_NE(end, 0x99);
      }
      for (const std::uint8_t byte : burst) {
        EXPECT_NE(byte, 0x11);
        EXPECT_NE(byte, 0x13);
      }
    }
    // Only the first burst is held to two bytes, as it comes ahead of a seven-byte echo.
    EXPECT_LE(run.Outputs[0].Output.Bytes.size(), 2u) << "3 bytes would read as an echo";
    EXPECT_EQ(run.Outputs[1].Output.Bytes, LinkTest(2));
    EXPECT_EQ(run.Outputs[3].Output.Bytes, Bytes{0x77});
    EXPECT_EQ(run.Outputs[5].Output.Bytes, Bytes{0x77});
  }
}

// Chatter follows only a picture's last acknowledgement: in its write, or
// as a write of its own after the delay.
TEST(BoardFaults, ChatterFollowsOnlyTheLastAcknowledgement) {
  const Bytes chatter = {0x00, 0x55, 0xAA};
  for (const int delayMs : {0, 3}) {
    SCOPED_TRACE("delay " + std::to_string(delayMs));
    TBoardOptions options;
    options.Chatter = chatter;
    options.ChatterDelayMs = delayMs;
    TBoard board(options);
    // 2048 payload bytes: the header's, the first block's and the last one.
    const TRun run = Feed(board, Join({Header(1, 32, 32), Payload(2048)}), 0);
    std::vector<Bytes> writes;
    for (const auto& at : run.Outputs) writes.push_back(at.Output.Bytes);
    if (delayMs == 0) {
      // With no delay the chatter rides in the same write as the last ack.
      EXPECT_EQ(writes, (std::vector<Bytes>{{0x77}, {0x77}, {0x77, 0x00, 0x55, 0xAA}}));
    } else {
      EXPECT_EQ(writes, (std::vector<Bytes>{{0x77}, {0x77}, {0x77}, chatter}));
      // With a delay the chatter is a fourth write carrying ChatterDelayMs.
      EXPECT_EQ(run.Outputs.back().Output.DelayMs, delayMs);
    }
    EXPECT_EQ(board.Pictures().count(1), 1u);
  }
}

TEST(BoardPicture, HeadersNumberedZeroOrLargerThanThePanelAreRefusedUnacknowledged) {
  struct TCase {
    const char* Name;
    std::uint8_t Number;
    int Width, Height;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
      {"exactly the panel", 1, 32, 24, true},
      {"smaller than the panel", 255, 16, 8, true},
      {"wider", 1, 33, 24, false},
      {"taller", 1, 32, 25, false},
      {"65535 x 65535", 1, 65535, 65535, false},
      {"number 0", 0, 32, 24, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBoardOptions options;
    options.Panel = {32, 24};
    TBoard board(options);
    std::string reason;
    board.Events.OnRefused = [&](const Bytes&, const std::string& why) { reason = why; };
    // The payload is capped at 40 × 40 pixels so the 65535 × 65535 case feeds 3200 bytes rather
    // than about 8.6 GB; an accepted 32 × 24 picture gets its full 1536.
    const Bytes payload = Payload(static_cast<std::size_t>(std::min(c.Width, 40)) * std::min(c.Height, 40) * 2);
    const TRun run = Feed(board, Join({Header(c.Number, c.Width, c.Height), payload}), 0);
    if (c.Accepted) {
      EXPECT_TRUE(reason.empty()) << reason;
      EXPECT_EQ(board.Pictures().count(c.Number), 1u);
      continue;
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(run.Sent().empty()) << "a refused header is not acknowledged";
    EXPECT_TRUE(board.Pictures().empty());
    // The refused header's own bytes go to OnRefused; only its payload, fed in one piece, is
    // reported as one stray run.
    ASSERT_EQ(run.Ignored.size(), 1u) << "its payload reads as stray bytes, not kept";
    EXPECT_EQ(run.Ignored[0].size(), payload.size());
  }
}

TEST(BoardPicture, PayloadIsReportedPerBlockOfInputInOrder) {
  TBoard board({});
  std::vector<std::pair<std::size_t, std::size_t>> reports;
  Bytes shown;
  board.Events.OnPayload = [&](const TBoardPicture& current, std::size_t expected, std::size_t offset,
                               std::size_t count) {
    EXPECT_EQ(expected, 200u);
    reports.emplace_back(offset, count);
    shown.insert(shown.end(), current.Payload.begin() + static_cast<std::ptrdiff_t>(offset),
                 current.Payload.begin() + static_cast<std::ptrdiff_t>(offset + count));
  };
  const Bytes payload = Payload(200);
  // Input pieces of 64: the first holds the 11 header bytes and 53 payload bytes, then 64 and 64,
  // and the last piece of the 211-byte input holds the remaining 19, as 53 + 64 + 64 + 19 = 200.
  Feed(board, Join({Header(1, 10, 10), payload}), 64);
  EXPECT_EQ(reports, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 53}, {53, 64}, {117, 64}, {181, 19}}));
  EXPECT_EQ(shown, payload);
}

// The board's own stall and a shorter one set in its options.
TEST(BoardPicture, IdleAbandonsAStalledPictureWithoutFurtherInput) {
  for (const int stallMs : {TBoard::kStallMs, 50}) {
    SCOPED_TRACE(stallMs);
    TBoardOptions options;
    options.StallMs = stallMs;
    TBoard board(options);
    int abandoned = 0;
    board.Events.OnAbandoned = [&](int number, std::size_t, std::size_t) { abandoned = number; };
    const Bytes first = Join({Header(4, 10, 10), Payload(150)});
    board.Feed(first.data(), first.size(), 1000);
    // The deadline is the last byte's time plus the stall.
    ASSERT_EQ(board.StallDeadlineMs(), std::optional<std::uint64_t>(1000 + stallMs));
    board.Idle(1000 + stallMs);
    EXPECT_EQ(abandoned, 0);
    // One millisecond past the deadline abandons without any byte being fed, and the deadline is
    // then cleared.
    board.Idle(1000 + stallMs + 1);
    EXPECT_EQ(abandoned, 4);
    EXPECT_FALSE(board.StallDeadlineMs());
  }
}

}  // namespace
}  // namespace lcdpic::board
