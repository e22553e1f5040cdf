/*
 * Collects several staged outputs so that they are renamed over their targets together, and
 * removes the temporary files of any that are never placed. Stage writes a temporary file through
 * StageFile, PlaceAll renames the staged files in order, and the destructor discards whatever is
 * still listed.
 */
#include "download/output_files.h"

#include <utility>

#include "download/list_file.h"

namespace lcdpic::download {

TOutputFiles::TOutputFiles(std::vector<std::string> inputs) : FInputs(std::move(inputs)) {}

TOutputFiles::~TOutputFiles() {
  for (const TStagedFile& file : FStaged) DiscardStagedFile(file);
}

void TOutputFiles::Stage(const std::string& path, std::span<const std::uint8_t> bytes) {
  // Reserving room first means that the push_back after StageFile needs no allocation, so a
  // temporary file that has just been written is always recorded.
  FStaged.reserve(FStaged.size() + 1);  // a staged file is never left untracked
  FStaged.push_back(StageFile(path, bytes, FInputs));
}

void TOutputFiles::PlaceAll() {
  while (!FStaged.empty()) {
    // Each file is taken off the list before it is placed. If a rename fails, PlaceStagedFile has
    // already removed that temporary file, and the destructor discards only the ones after it.
    const TStagedFile file = FStaged.front();
    FStaged.erase(FStaged.begin());
    PlaceStagedFile(file);
  }
}

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  // No inputs are passed, so the own-input refusal cannot occur for a single file written this
  // way.
  PlaceStagedFile(StageFile(path, bytes, {}));
}

}  // namespace lcdpic::download
