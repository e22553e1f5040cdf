// The link test as both front ends run it: the board must echo the panel's
// code. When it answered nothing the test is run once more after the
// board's payload timeout: a board left waiting for the rest of a picture
// that was stopped takes the first frame as payload and gives that picture
// up only then.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/constants.h"
#include "protocol/failure.h"

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::download {

struct TLinkTestLimits {
  std::uint32_t EchoMs = protocol::kEchoWaitLimitMs;
  // How long the board takes to give up a picture cut short.
  std::uint32_t RetryAfterMs = protocol::kBoardPayloadTimeoutMs;
};

// Kind None when the board echoed `code`, else why not. `stopped` is tested
// between the attempts and ends the wait before the second (Kind Stopped).
protocol::TFailure RunLinkTest(serial::TCommDevice& device, std::uint8_t code, const std::function<bool()>& stopped,
                               const TLinkTestLimits& limits = {});

}  // namespace lcdpic::download
