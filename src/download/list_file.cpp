/*
 * Reads and writes picture list files as fixed 258-byte records, and checks both the rows read
 * back and the rows about to be written. TListFileReader measures the file once when it opens,
 * then decodes one record per Entry call from its stream and turns the name from the system's
 * 8-bit text into UTF-8. EncodeListFile runs every row through CheckRecordForWriting before
 * building any bytes, so nothing is produced for a list that has a bad row. CheckListedFile and
 * NotAListFileReason look at files on disk: the first checks a file a row names, the second checks
 * whether an existing file may be replaced by a new list.
 */
#include "download/list_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "download/picture_rules.h"
#include "pictures/file_info.h"
#include "pictures/file_stream.h"
#include "platform/ansi_text.h"
#include "platform/utf8_path.h"
#include "protocol/constants.h"

namespace lcdpic::download {

namespace {

using TRecord = std::array<std::uint8_t, kPlsRecordBytes>;

// `stored` is the row's name in the system's 8-bit text.
void EncodeRecord(const TPlsRecord& row, const std::string& stored, std::uint8_t* record) {
  // The length byte can hold at most 255, the size of the name field, so the name can never reach
  // the number at kPlsNumberOffset. Callers check the length first, through CheckRecordForWriting.
  record[0] = static_cast<std::uint8_t>(stored.size());
  std::memcpy(record + 1, stored.data(), stored.size());
  // The number is stored low byte first. For example, 200 is written as 0xC8 then 0x00.
  const auto number = static_cast<std::uint16_t>(row.Number);
  record[kPlsNumberOffset] = static_cast<std::uint8_t>(number & 0xFF);
  record[kPlsNumberOffset + 1] = static_cast<std::uint8_t>(number >> 8);
}

// The record as stored: its name still in the system's 8-bit text.
TPlsRecord DecodeRecord(const TRecord& record) {
  // A length byte of up to 255 only covers bytes 1 to 255, so the name is always read from inside
  // the name field.
  const std::size_t length = record[0];
  const auto* name = reinterpret_cast<const char*>(record.data() + 1);
  // Both bytes are read back little-endian, so any value up to 65535 comes back as it was stored.
  // Entry then marks an out-of-range number as BadNumber.
  const std::int32_t number = record[kPlsNumberOffset] | (record[kPlsNumberOffset + 1] << 8);
  return {std::string(name, length), number};
}

std::string Decimal(std::uint64_t n) { return std::to_string(n); }

std::string NoFileText(std::uint64_t index) { return "record " + Decimal(index) + " does not name a file"; }

std::string NumberText(std::int32_t number) {
  return "picture number " + std::to_string(number) + " is outside the board's " +
         std::to_string(protocol::kMinPictureNumber) + " to " + std::to_string(protocol::kMaxPictureNumber);
}

std::string WholeRecordsText(std::uint64_t size) {
  return "its " + Decimal(size) + " bytes are not a whole number of " + Decimal(kPlsRecordBytes) + "-byte records";
}

// A picture or a raw payload (what `convert` writes) by the name's own
// extension, the rule that chooses an entry's class.
bool HasPictureExtension(const std::string& path) {
  return pictures::NameKindOf(path) != pictures::TNameKind::Other;
}

// The picture kind whose signature the bytes start with, or null.
const char* PictureKindOfStart(std::span<const std::uint8_t> start) {
  // The lambda compares only when there are enough bytes, so a start shorter than a signature
  // never matches it.
  const auto startsWith = [start](std::initializer_list<std::uint8_t> signature) {
    return start.size() >= signature.size() && std::equal(signature.begin(), signature.end(), start.begin());
  };
  if (startsWith({'B', 'M'})) return "BMP";
  if (startsWith({0xFF, 0xD8, 0xFF})) return "JPEG";
  if (startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "PNG";
  return nullptr;
}

}  // namespace

TListFileReader::TListFileReader(const std::string& path)
    : FPath(path), FStream(std::make_unique<pictures::TFileStream>(path)) {
  CheckIsList();
}

TListFileReader::TListFileReader(const std::string& path, std::span<const std::uint8_t> contents)
    : FPath(path), FStream(std::make_unique<pictures::TFileStream>(path, contents)) {
  CheckIsList();
}

TListFileReader::~TListFileReader() = default;

void TListFileReader::CheckIsList() {
  const auto size = static_cast<std::uint64_t>(FStream->Size());
  // The count is rounded up so that a short last record is counted too. For example, 300 bytes
  // gives (300 + 257) / 258 = 2 records, and the second one reads as CutShort.
  FCount = (size + kPlsRecordBytes - 1) / kPlsRecordBytes;
  if (FCount == 0) return;
  const auto notAList = [this](const std::string& reason) {
    return std::runtime_error("\"" + FPath + "\" is not a list file: " + reason);
  };
  // Only a file of 1 to 257 bytes fails here. A longer file with a short tail is still a list, and
  // only its last entry is faulty.
  if (size < kPlsRecordBytes) throw notAList(WholeRecordsText(size));
  // Only a first record that names no path rejects the file. A first record with a bad number or
  // with text the system cannot read still opens, and its fault is reported by Entry.
  if (Entry(0).Fault == TRecordFault::NoFile) throw notAList(NoFileText(1));
}

TListEntry TListFileReader::Entry(std::uint64_t index) {
  TListEntry entry;
  entry.Index = index + 1;
  TRecord buffer{};
  // The buffer starts zeroed, and `got` is how many bytes the file really had at that offset.
  // Anything less than a whole record is refused below.
  const std::size_t got = FStream->ReadAt(index * kPlsRecordBytes, buffer.data(), buffer.size());
  if (got < buffer.size()) {
    entry.Fault = TRecordFault::CutShort;
    entry.Reason = "record " + Decimal(entry.Index) + " is cut short: the file ends after " + Decimal(got) + " of its " +
                   Decimal(kPlsRecordBytes) + " bytes";
    return entry;
  }
  entry.Record = DecodeRecord(buffer);
  // The stored size is taken while the name is still in 8-bit text, because the UTF-8 form made
  // below may be longer.
  entry.StoredBytes = entry.Record.Name.size();
  // The control-byte test runs on the raw stored bytes, before conversion. As a result, NoFile
  // takes precedence over NotSystemText.
  if (!IsListedPath(entry.Record.Name)) {
    entry.Fault = TRecordFault::NoFile;
    entry.Reason = NoFileText(entry.Index);
    return entry;
  }
  platform::TAnsiText name = platform::Utf8FromAnsi(entry.Record.Name);
  if (!name.Error.empty()) {
    entry.Fault = TRecordFault::NotSystemText;
    entry.Reason = NoFileText(entry.Index) + ": " + name.Error;
    return entry;
  }
  // From this point the name is UTF-8, as every name inside the program is. The number is checked
  // last, so a record can only be BadNumber once its name is sound.
  entry.Record.Name = std::move(name.Text);
  if (!IsPictureNumber(entry.Record.Number)) {
    entry.Fault = TRecordFault::BadNumber;
    entry.Reason = NumberText(entry.Record.Number);
  }
  return entry;
}

bool NamesAFile(const TListEntry& entry) {
  return entry.Fault != TRecordFault::NoFile && entry.Fault != TRecordFault::CutShort &&
         entry.Fault != TRecordFault::NotSystemText;
}

bool IsListedPath(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

TListEntry CheckRecordForWriting(const TPlsRecord& record) {
  const platform::TAnsiText stored = platform::AnsiFromUtf8(record.Name);
  // Index stays 0 here. UnwritableRecords fills it in for each row.
  TListEntry entry{0, record, TRecordFault::None, {}, stored.Text.size()};
  if (!stored.Error.empty()) {
    entry.Fault = TRecordFault::NotSystemText;
    entry.Reason = "the full path cannot be stored: " + stored.Error;
  } else if (stored.Text.size() > kPlsNameBytes) {
    entry.Fault = TRecordFault::PathTooLong;
    entry.Reason = "the full path is " + Decimal(stored.Text.size()) + " bytes, longer than the " +
                   Decimal(kPlsNameBytes) + " a list record holds";
  } else if (!IsListedPath(record.Name)) {
    entry.Fault = TRecordFault::NoFile;
    entry.Reason = "it names no file";
  } else if (!IsPictureNumber(record.Number)) {
    entry.Fault = TRecordFault::BadNumber;
    entry.Reason = NumberText(record.Number);
  }
  return entry;
}

std::vector<TListEntry> UnwritableRecords(const std::vector<TPlsRecord>& rows) {
  std::vector<TListEntry> unwritable;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TListEntry entry = CheckRecordForWriting(rows[i]);
    entry.Index = i + 1;
    if (entry.Fault != TRecordFault::None) unwritable.push_back(std::move(entry));
  }
  return unwritable;
}

std::vector<std::uint8_t> EncodeListFile(const std::vector<TPlsRecord>& rows) {
  // Every row is checked before any byte is built, so only the first fault is reported in the
  // exception.
  if (const auto unwritable = UnwritableRecords(rows); !unwritable.empty()) {
    throw std::invalid_argument("record " + Decimal(unwritable.front().Index) + " cannot be written: " +
                                unwritable.front().Reason);
  }
  // The buffer is zero-filled, so the unused bytes of each name field end up zero.
  std::vector<std::uint8_t> bytes(rows.size() * kPlsRecordBytes, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The name is converted again. The check above has already proven that it converts and fits in
    // 255 bytes, so the copy stays inside the record.
    EncodeRecord(rows[i], platform::AnsiFromUtf8(rows[i].Name).Text, bytes.data() + i * kPlsRecordBytes);
  }
  return bytes;
}

TListedFile CheckListedFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(platform::PathFromUtf8(path), error);
  // When the file does not exist, `error` may also be set. The fallback text is only used when it
  // is not.
  if (status.type() == std::filesystem::file_type::not_found) {
    return {TListedFileFault::Missing, error ? error.message() : "No such file or directory"};
  }
  // Only a file that is not there is "missing"; any other error (a loop of
  // symbolic links, say) leaves its existence unknown, and its words say why.
  if (error) return {TListedFileFault::Unreachable, error.message()};
  // std::filesystem::status follows symbolic links, so a link to a folder is refused here as a
  // folder.
  if (std::filesystem::is_directory(status)) return {TListedFileFault::NotRegular, "Is a directory"};
  if (!std::filesystem::is_regular_file(status)) return {TListedFileFault::NotRegular, "Not a regular file"};
  return {};
}

std::string NotAListFileReason(const std::string& path) {
  // The name is checked before the file is opened, so a picture named as one is refused without
  // being read.
  if (HasPictureExtension(path)) return "its name is a picture's";
  pictures::TFileStream stream(path);
  const auto size = static_cast<std::uint64_t>(stream.Size());
  TRecord first{};
  const std::size_t got = stream.ReadAt(0, first.data(), first.size());
  // The span only covers the bytes actually read, so the zeroed rest of the buffer cannot match a
  // signature.
  if (const char* kind = PictureKindOfStart({first.data(), got})) {
    return std::string("it starts as a ") + kind + " picture does";
  }
  // Unlike the reader, this check allows no short tail. For example, a 300-byte file is refused
  // here.
  if (size % kPlsRecordBytes != 0) return WholeRecordsText(size);
  // Only a non-empty file that is a whole number of records reaches this point, so its first
  // record is complete. An empty file falls through and counts as a list.
  if (size > 0 && !IsListedPath(DecodeRecord(first).Name)) return NoFileText(1);
  return {};
}

}  // namespace lcdpic::download
