// Why a picture transfer returned false, in words for the operator. The
// transfer itself says only true or false; what can be told from outside is
// whether the port is still open.
#pragma once

#include <string>

namespace lcdpic::serial {
class TCommDevice;
}

namespace lcdpic::download {

inline constexpr const char* kPortLostText = "the port is closed";
inline constexpr const char* kNoAckText = "no acknowledgement from the board within 2000 ms, or the line failed";

std::string TransferFailureReason(const serial::TCommDevice& device);

}  // namespace lcdpic::download
