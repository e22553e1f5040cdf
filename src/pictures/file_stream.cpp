// The part of the file stream that is the same on every system: a stream
// over bytes in memory, and reading whole.
#include <algorithm>
#include <cstring>

#include "pictures/file_stream.h"

namespace lcdpic::pictures {

TFileStream::TFileStream(const std::string& fileName, std::span<const std::uint8_t> contents)
    : FFileName(fileName), FSize(static_cast<std::int64_t>(contents.size())), FContents(contents) {}

std::size_t TFileStream::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (FHandle != -1) return ReadFileAt(offset, buffer, count);
  if (offset >= FContents.size()) return 0;
  const std::size_t n = std::min<std::size_t>(count, FContents.size() - offset);
  std::memcpy(buffer, FContents.data() + offset, n);
  return n;
}

std::vector<std::uint8_t> TFileStream::ReadAll() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FSize));
  bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace lcdpic::pictures
