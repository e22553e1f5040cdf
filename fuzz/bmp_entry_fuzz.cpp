// The BMP entry: class choice from the headers, decoding (run-length data
// included), packing and the preview conversion, on arbitrary bytes.
#include "entry_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lcdpic::fuzz::LoadAsFileContents(data, size, ".bmp");
  return 0;
}
