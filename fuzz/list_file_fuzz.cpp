// The list-file reader: any bytes at all, as a damaged or hostile ".pls"
// file would give them. The reader either refuses the file as no list file
// or gives every record within the format's bounds, a fault with its reason
// for each one it would not use, and what the writer makes of the usable
// records reads back as the same records.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "download/list_file.h"

namespace {

using namespace lcdpic::download;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::vector<TPlsRecord> usable;
  try {
    TListFileReader reader("fuzz.pls", bytes);
    Require(reader.Count() == (size + kPlsRecordBytes - 1) / kPlsRecordBytes);
    for (std::uint64_t i = 0; i < reader.Count(); ++i) {
      const TListEntry entry = reader.Entry(i);
      Require(entry.Index == i + 1);
      Require(entry.Record.Name.size() <= kPlsNameBytes);
      Require(entry.Record.Number >= 0 && entry.Record.Number <= 0xFFFF);
      Require((entry.Fault == TRecordFault::None) == entry.Reason.empty());
      Require(entry.Fault != TRecordFault::CutShort || i + 1 == reader.Count());
      if (entry.Fault == TRecordFault::None) usable.push_back(entry.Record);
    }
  } catch (const std::runtime_error&) {
    return 0;  // not a list file
  }
  Require(UnwritableRecords(usable).empty());
  const auto written = EncodeListFile(usable);
  Require(written.size() == usable.size() * kPlsRecordBytes);
  if (usable.empty()) return 0;
  TListFileReader again("again.pls", written);
  for (std::size_t i = 0; i < usable.size(); ++i) Require(again.Entry(i).Record == usable[i]);
  return 0;
}
