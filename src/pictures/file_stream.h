// A file opened read-only for the time an entry is being built. Readers take
// the pieces they need at the offsets they need (ReadAt), so no entry holds
// more of a file than its kind uses; errors carry the path and the system's
// text, as the operator must see them.
//
// The same stream can stand over bytes already in memory under a file's
// name: the fuzz targets and tests load entries that way without a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lcdpic::pictures {

class TFileStream {
 public:
  // Throws TLoadError("Cannot open file ...") when the file cannot be opened
  // or its size cannot be learnt.
  explicit TFileStream(const std::string& fileName);
  // The bytes stand for the file's contents; they must outlive the stream.
  TFileStream(const std::string& fileName, std::span<const std::uint8_t> contents);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const std::string& FileName() const { return FFileName; }
  std::int64_t Size() const { return FSize; }
  // The size as the entry and the board carry it: 32 bits, signed. A larger
  // file would turn negative, so it is refused with the system's own word
  // for it (TLoadError "Cannot open file ... File too large").
  std::int32_t Size32() const;
  // Up to count bytes from an offset; fewer only at the end of the file.
  // Throws TLoadError on a failed read, naming the file.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count);
  // The whole file from its start (list files, which are read whole).
  std::vector<std::uint8_t> ReadAll();

 private:
  // The file's part of ReadAt, one per system.
  std::size_t ReadFileAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count);

  std::string FFileName;
  int FHandle = -1;
  std::int64_t FSize = 0;
  std::span<const std::uint8_t> FContents;  // used when FHandle is -1
};

}  // namespace lcdpic::pictures
