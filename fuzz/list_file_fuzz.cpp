// The list-file reader: any bytes at all, as a damaged or hostile ".pls"
// file would give them. Every record must come out within the format's
// bounds, and what the writer makes of the records must read back as the
// same records.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "download/list_file.h"

namespace {

using lcdpic::download::DecodeListFile;
using lcdpic::download::EncodeListFile;
using lcdpic::download::kPlsNameBytes;
using lcdpic::download::kPlsRecordBytes;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto records = DecodeListFile(std::span<const std::uint8_t>(data, size));
  Require(records.size() == (size + kPlsRecordBytes - 1) / kPlsRecordBytes);
  for (const auto& record : records) {
    Require(record.Name.size() <= kPlsNameBytes);
    Require(record.Number >= 0 && record.Number <= 0xFFFF);
  }
  const auto bytes = EncodeListFile(records);
  Require(bytes.size() == records.size() * kPlsRecordBytes);
  Require(DecodeListFile(bytes) == records);
  return 0;
}
