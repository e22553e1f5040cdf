/*
 * Counts a mask's cores by summing each word's set bits; a mask is empty when that count is zero.
 */
#include <bit>

#include "platform/core_affinity.h"

namespace lcdpic::platform {

bool CoreMask::Empty() const { return Count() == 0; }

int CoreMask::Count() const {
  int count = 0;
  for (const std::uint64_t word : Words) count += std::popcount(word);
  return count;
}

}  // namespace lcdpic::platform
