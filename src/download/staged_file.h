// One output on its way to its place: the new bytes, written whole and
// flushed to the disk, in a temporary file beside the file they replace.
// The system's part of every file the tool writes (WriteFileAtomically and
// TOutputFiles), one implementation per system.
//
// The rules every output keeps, checked before anything is written: only a
// regular file is replaced (a symbolic link is followed to the file it leads
// to, which need not exist yet); a read-only file is refused with the
// system's "Permission denied", as cp refuses it (also for the
// administrator, whom the system would let write it: the file's mode says
// it is not to be changed); and a file that is one of the command's inputs,
// however its path is written (another spelling, a link, a hard link), is
// refused: it "would replace its own input".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lcdpic::download {

struct TStagedFile {
  std::string Path;    // as given, for messages
  std::string Target;  // the file replaced: the path, or where its links lead
  std::string Temp;    // the new bytes, beside the target
};

// Throws std::runtime_error "Cannot save file \"<path>\". <reason>" with the
// failing call's own words, leaving no temporary file behind.
TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::span<const std::string> inputs);

// Renames the temporary file over the target in one step. On failure the
// temporary file is removed, the target is as it was, and the error is
// thrown as StageFile's.
void PlaceStagedFile(const TStagedFile& file);

// Removes the temporary file of an output that is not going to be placed.
void DiscardStagedFile(const TStagedFile& file) noexcept;

// The refusal's own words, the same on every system.
inline constexpr const char* kReplacesInputText = "It would replace its own input";

}  // namespace lcdpic::download
