// The JPEG entry: header probe, libjpeg decoding through our error handling
// and row hook, and packing, on arbitrary bytes.
#include "entry_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lcdpic::fuzz::LoadAsFileContents(data, size, ".jpg");
  return 0;
}
