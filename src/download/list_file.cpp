#include "download/list_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "pictures/file_stream.h"

namespace lcdpic::download {

namespace {

using TRecord = std::array<std::uint8_t, kPlsRecordBytes>;

void EncodeRecord(const TPlsRecord& row, std::uint8_t* record) {
  const std::size_t length = std::min(row.Name.size(), kPlsNameBytes);
  record[0] = static_cast<std::uint8_t>(length);
  std::memcpy(record + 1, row.Name.data(), length);
  const auto number = static_cast<std::uint16_t>(row.Number);
  record[kPlsNumberOffset] = static_cast<std::uint8_t>(number & 0xFF);
  record[kPlsNumberOffset + 1] = static_cast<std::uint8_t>(number >> 8);
}

TPlsRecord DecodeRecord(const TRecord& record) {
  const std::size_t length = record[0];
  const auto* name = reinterpret_cast<const char*>(record.data() + 1);
  const std::int32_t number = record[kPlsNumberOffset] | (record[kPlsNumberOffset + 1] << 8);
  return {std::string(name, length), number};
}

}  // namespace

std::vector<std::uint8_t> EncodeListFile(const std::vector<TPlsRecord>& rows) {
  std::vector<std::uint8_t> bytes(rows.size() * kPlsRecordBytes, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) EncodeRecord(rows[i], bytes.data() + i * kPlsRecordBytes);
  return bytes;
}

std::vector<TPlsRecord> DecodeListFile(std::span<const std::uint8_t> bytes) {
  std::vector<TPlsRecord> rows;
  TRecord buffer{};
  for (std::size_t offset = 0; offset < bytes.size(); offset += kPlsRecordBytes) {
    const std::size_t count = std::min(kPlsRecordBytes, bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    rows.push_back(DecodeRecord(buffer));
  }
  return rows;
}

std::vector<std::uint8_t> ReadListFileBytes(const std::string& path) {
  return pictures::TFileStream(path).ReadAll();
}

bool IsListedPath(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::vector<TPlsRecord> ReadCheckedListFile(const std::string& path) {
  pictures::TFileStream stream(path);
  const auto notAList = [&path](const std::string& reason) {
    return std::runtime_error("\"" + path + "\" is not a list file: " + reason);
  };
  const auto size = static_cast<std::uint64_t>(stream.Size());
  if (size % kPlsRecordBytes != 0) {
    throw notAList("its " + std::to_string(size) + " bytes are not a whole number of " +
                   std::to_string(kPlsRecordBytes) + "-byte records");
  }
  std::vector<TPlsRecord> records;
  TRecord buffer{};
  for (std::uint64_t offset = 0; offset < size; offset += kPlsRecordBytes) {
    if (stream.ReadAt(offset, buffer.data(), buffer.size()) != buffer.size()) {
      throw notAList("it ended while it was read");
    }
    TPlsRecord record = DecodeRecord(buffer);
    if (!IsListedPath(record.Name)) {
      throw notAList("record " + std::to_string(records.size() + 1) + " does not name a file");
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace lcdpic::download
