// Picture list files (".pls"): one 258-byte record per list row, first row
// first, with no header or trailer; the record count is the file length
// divided by 258. A record is a length byte N, a 255-byte name field whose
// first N bytes are the file's full path (8-bit, as the platform stores
// names), and the picture number as an unsigned 16-bit little-endian value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lcdpic::download {

inline constexpr std::size_t kPlsRecordBytes = 258;
inline constexpr std::size_t kPlsNameBytes = 255;
inline constexpr std::size_t kPlsNumberOffset = 256;

struct TPlsRecord {
  std::string Name;
  // Written as its low 16 bits; read as the unsigned 16-bit value stored,
  // never limited to the board's 1 to 255.
  std::int32_t Number = 0;

  friend bool operator==(const TPlsRecord&, const TPlsRecord&) = default;
};

// Names longer than the field are cut to 255 bytes; the field's unused
// bytes are zero.
std::vector<std::uint8_t> EncodeListFile(const std::vector<TPlsRecord>& rows);

// Reads records through one 258-byte buffer that starts zero-filled and is
// reused for every record: a short last record replaces only the buffer's
// first bytes, so it keeps the rest of the record before it (its number
// among them).
std::vector<TPlsRecord> DecodeListFile(std::span<const std::uint8_t> bytes);

// The whole file; throws std::runtime_error with the system's reason.
std::vector<std::uint8_t> ReadListFileBytes(const std::string& path);

// Whether a record's name can be a path as the window and `lcdpic list
// --make` store them: not empty, and no control bytes (below 0x20, or 0x7F).
bool IsListedPath(const std::string& name);

// The records of a file that must be a list file as the window and `lcdpic
// list --make` write it: a whole number of records (so an empty file is an
// empty list), each naming a path (IsListedPath). Anything else, a picture
// given by mistake above all, is refused before any record is used:
// std::runtime_error "\"<path>\" is not a list file: <reason>". The file is
// read a record at a time. Errors opening or reading it carry the system's
// reason, as ReadListFileBytes's do.
std::vector<TPlsRecord> ReadCheckedListFile(const std::string& path);

// Replaces the file at `path` so that it is either the old file or the new
// one, never a mix: the bytes go to a temporary file beside it, which is
// flushed to the disk and then renamed over the target. On any failure the
// old file is left as it was, the temporary file is removed, and
// std::runtime_error carries the failing call's own error text.
//
// Only a regular file is replaced: a target that exists as anything else (a
// folder, a FIFO, a device) is refused before anything is written
// ("Cannot save file \"<path>\". Is a directory", "... Not a regular
// file"). A symbolic link is followed and the file it leads to is replaced
// (or created), as editors do, so the link stays a link. A read-only file is
// refused ("... Permission denied"), as staged_file.h says for every output.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace lcdpic::download
