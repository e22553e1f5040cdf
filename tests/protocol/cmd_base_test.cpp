// Binding a command to the device, and the reply buffer every block lands in.
#include "protocol/cmd_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "protocol/com_test_cmd.h"
#include "protocol/send_img_cmd.h"
#include "serial/comm.h"
#include "serial/comm_device.h"

namespace lcdpic::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hands a block to the device's receive entry with the device's own comm, as the reader thread
// would; the size goes in as 16 bits, which the 40000-byte block below still fits.
void Deliver(serial::TCommDevice& device, const Bytes& block) {
  device.CommReceiveData(device.GetComm(), block.data(), static_cast<std::uint16_t>(block.size()));
}

TEST(CmdFrame, NewCommandsHoldTheirFixedBytes) {
  serial::TCommDevice device("", false);
  TComTestCmd test(device);
  // Frames run 0xAA, the command code, its fields, then the trailer CC 33 C3 3C; the picture's
  // five zero field bytes are filled later (index, then width and height little-endian, e.g. 320
  // becomes 0x40 0x01).
  EXPECT_EQ(test.FFrame, (Bytes{0xAA, 0x01, 0x00, 0xCC, 0x33, 0xC3, 0x3C}));
  TSendImgCmd picture(device);
  EXPECT_EQ(picture.FFrame, (Bytes{0xAA, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCC, 0x33, 0xC3, 0x3C}));
  EXPECT_FALSE(picture.FWaitBack);
  EXPECT_EQ(picture.FSendLen, 0);
  EXPECT_FALSE(picture.FOnProgress);
}

// Both freeing orders run, since unbinding must not depend on which command bound last.
TEST(CmdBinding, TheLastCommandGetsRepliesAndFreeingEitherUnbindsBoth) {
  for (const bool freeFirstOne : {true, false}) {
    SCOPED_TRACE(freeFirstOne ? "first freed first" : "second freed first");
    serial::TCommDevice device("", false);
    auto first = std::make_unique<TComTestCmd>(device);
    auto second = std::make_unique<TComTestCmd>(device);
    first->FEchoCode = -1;
    second->FEchoCode = -1;

    // The echo code is read from index 2, so this block gives 4, and only to the command bound
    // last.
    Deliver(device, {0xAA, 0x01, 0x04});
    EXPECT_EQ(first->FEchoCode, -1) << "handlers are replaced, not chained";
    EXPECT_EQ(second->FEchoCode, 4);
    EXPECT_TRUE(device.GetComm()->OnSendDataEmpty);

    (freeFirstOne ? first : second).reset();
    EXPECT_FALSE(device.OnReply);
    EXPECT_FALSE(device.GetComm()->OnSendDataEmpty) << "no freed command may stay reachable";
    // A block now reaches nobody; under the sanitizers a dangling handler
    // would fail here.
    Deliver(device, {0xAA, 0x01, 0x05});
    // The surviving command must not see the block delivered after the unbinding.
    const auto& alive = freeFirstOne ? second : first;
    EXPECT_NE(alive->FEchoCode, 5);
  }
}

TEST(CmdReply, EachBlockOverwritesTheStartOfTheBuffer) {
  serial::TCommDevice device("", false);
  TCmdBase command(device);
  Deliver(device, {1, 2, 3, 4});
  Deliver(device, {});
  EXPECT_EQ(Bytes(command.FReply.begin(), command.FReply.begin() + 5), (Bytes{1, 2, 3, 4, 0}))
      << "an empty block changes nothing";

  // After {9} then {7,8}, byte 0 ends as 7 and byte 1 as 8, while bytes 2 and 3 keep 3 and 4 from
  // the first block.
  Deliver(device, {9});
  Deliver(device, {7, 8});
  EXPECT_EQ(Bytes(command.FReply.begin(), command.FReply.begin() + 5), (Bytes{7, 8, 3, 4, 0}))
      << "blocks are not joined; bytes past the new block keep their values";
}

TEST(CmdReply, ABlockLongerThanTheBufferIsCutToIt) {
  serial::TCommDevice device("", false);
  TCmdBase command(device);
  Bytes block(40000);
  // A period of 251 does not line up with powers of two, so a shifted or dropped byte breaks the
  // comparison.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i % 251);
  Deliver(device, block);
  EXPECT_TRUE(std::equal(command.FReply.begin(), command.FReply.end(), block.begin()));
}

}  // namespace
}  // namespace lcdpic::protocol
