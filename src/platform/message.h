// A posted message: a number, two parameters and, for messages that carry
// data, the block itself. The block moves with the message, so once a post
// has succeeded it belongs to the receiver; when a post fails the block is
// released with the message.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os_error.h"

namespace lcdpic::platform {

inline constexpr std::uint32_t kWmUser = 1024;

using Block = std::vector<std::uint8_t>;

struct Message {
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  Block block;
  // The failure a notice reports (a thread's hang-up notice carries the
  // read's or the write's error); empty for every other message.
  OsError error;
};

}  // namespace lcdpic::platform
