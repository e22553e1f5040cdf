/*
 * Chooses the operator's wording for a failed transfer by checking whether the device's port is
 * still open.
 */
#include "download/transfer_failure.h"

#include "serial/comm_device.h"

namespace lcdpic::download {

std::string TransferFailureReason(const serial::TCommDevice& device) {
  // An open port means the board went quiet or the line failed. Any other state means the port
  // itself was lost.
  return device.FPortState == serial::kPortOpen ? kNoAckText : kPortLostText;
}

}  // namespace lcdpic::download
