// Picture list files (".pls"): one 258-byte record per list row, first row
// first, with no header or trailer. A record is a length byte N, a 255-byte
// name field whose first N bytes are the file's full path in the system's
// 8-bit text (platform/ansi_text.h: the ANSI code page on Windows, the name's
// own bytes on Linux), and the picture number as an unsigned 16-bit
// little-endian value. A record's name is UTF-8 once read, as every name
// inside is.
//
// The window, `lcdpic send --list`, `lcdpic list` and `lcdpic list --make`
// read and write them only through what is here, so they agree on every
// rule: a record is used only when it names a path, is whole and carries a
// number the board takes (1 to 255); a path longer than the name field is
// refused before anything is written, never stored cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lcdpic::pictures {
class TFileStream;
}

namespace lcdpic::download {

inline constexpr std::size_t kPlsRecordBytes = 258;
inline constexpr std::size_t kPlsNameBytes = 255;
inline constexpr std::size_t kPlsNumberOffset = 256;

struct TPlsRecord {
  std::string Name;  // UTF-8 (the name's own bytes on Linux)
  // The unsigned 16-bit value as stored.
  std::int32_t Number = 0;

  friend bool operator==(const TPlsRecord&, const TPlsRecord&) = default;
};

// Why a record cannot be used or written; None when it can.
enum class TRecordFault {
  None,
  NoFile,       // its name is empty or holds control bytes: it names no path
  CutShort,     // the list file ends inside it
  BadNumber,    // 0 or above 255: the board refuses such a picture header
  PathTooLong,  // (writing) the path does not fit the name field whole
  NotSystemText,  // its name has no form in the system's 8-bit text (either way)
};

struct TListEntry {
  std::uint64_t Index = 0;  // counted from 1, as people count records
  TPlsRecord Record;
  TRecordFault Fault = TRecordFault::None;
  std::string Reason;  // the rule's own words when Fault is not None
  // The bytes the name takes in a record (PathTooLong says how many).
  std::size_t StoredBytes = 0;
};

// Reads a list file a record at a time, so a list of any length costs one
// record of memory. Opening checks that the file is a list file at all: an
// empty file is an empty list; otherwise its first record must be whole and
// name a path (a picture given by mistake never does). Anything else throws
// std::runtime_error "\"<path>\" is not a list file: <reason>"; a file that
// cannot be opened or read throws with the system's reason.
class TListFileReader {
 public:
  explicit TListFileReader(const std::string& path);
  // The same rules over bytes standing for a file of that name.
  TListFileReader(const std::string& path, std::span<const std::uint8_t> contents);
  ~TListFileReader();
  TListFileReader(const TListFileReader&) = delete;
  TListFileReader& operator=(const TListFileReader&) = delete;

  // Every record, a short last one included.
  std::uint64_t Count() const { return FCount; }
  // Record `index` (from 0), checked: a short last record is CutShort and
  // nothing of it is used; a record that names no path is NoFile; a name
  // whose bytes are no text of the system's code page is NotSystemText; a
  // number outside 1 to 255 is BadNumber.
  TListEntry Entry(std::uint64_t index);

 private:
  void CheckIsList();

  std::string FPath;
  std::unique_ptr<pictures::TFileStream> FStream;
  std::uint64_t FCount = 0;
};

// Whether the record read names a file (whatever else is wrong with it): a
// record that does not is named by its place in the list.
bool NamesAFile(const TListEntry& entry);

// Whether a record's name can be a path as the window and `lcdpic list
// --make` store them: not empty, and no control bytes (below 0x20, or 0x7F).
bool IsListedPath(const std::string& name);

// The record's fault for writing: a path the system's 8-bit text cannot
// hold, a path over 255 bytes of it, no path, or a number the board does
// not take. Index is left 0.
TListEntry CheckRecordForWriting(const TPlsRecord& record);
// Every record that cannot be written, with its index from 1.
std::vector<TListEntry> UnwritableRecords(const std::vector<TPlsRecord>& rows);

// The file's bytes; the field's unused bytes are zero. Throws
// std::invalid_argument with the first unwritable record's reason (callers
// check UnwritableRecords first and say which rows).
std::vector<std::uint8_t> EncodeListFile(const std::vector<TPlsRecord>& rows);

// Why a listed file cannot be sent or added, when it cannot: it is not
// there, the system cannot reach it (a symbolic-link loop, a folder it may
// not search), or it is no regular file (a folder, a device such as
// /dev/zero, a FIFO); Reason is the system's own words. A symbolic link
// counts as what it leads to.
enum class TListedFileFault { None, Missing, Unreachable, NotRegular };
struct TListedFile {
  TListedFileFault Fault = TListedFileFault::None;
  std::string Reason;
};
TListedFile CheckListedFile(const std::string& path);

// Why the file at `path`, which exists, is not a list file that a new list
// may replace: a picture (or a payload) by its name, a picture by its first
// bytes, not a whole number
// of records, or a first record that names no path. Empty when it is a list
// file. Errors reading it throw with the system's reason.
std::string NotAListFileReason(const std::string& path);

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
