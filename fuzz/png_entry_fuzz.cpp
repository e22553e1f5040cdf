// The PNG entry: header probe, libpng decoding through our error handling,
// composing and row hook, and packing, on arbitrary bytes.
#include "entry_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lcdpic::fuzz::LoadAsFileContents(data, size, ".png");
  return 0;
}
