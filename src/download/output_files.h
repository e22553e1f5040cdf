// The files one command writes together (`lcdpic convert`'s payload,
// preview and BMP): each is written whole to a temporary file beside its
// target first, and they are renamed over their targets only once every
// one was written, so a failure leaves every file as it was. Each output
// keeps the rules of staged_file.h: a regular file only, never a read-only
// one, never one of the command's inputs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "download/staged_file.h"

namespace lcdpic::download {

class TOutputFiles {
 public:
  // inputs: the files the command reads, which no output may replace.
  explicit TOutputFiles(std::vector<std::string> inputs);
  // Removes the temporary files of outputs never placed.
  ~TOutputFiles();
  TOutputFiles(const TOutputFiles&) = delete;
  TOutputFiles& operator=(const TOutputFiles&) = delete;

  // Writes one output's bytes to its temporary file; throws
  // std::runtime_error with the reason ("Cannot save file ...").
  void Stage(const std::string& path, std::span<const std::uint8_t> bytes);

  // Renames every staged output over its target, in the order staged. A
  // rename fails only when the folder changed under the command; the
  // outputs after it then stay as they were.
  void PlaceAll();

 private:
  std::vector<std::string> FInputs;
  std::vector<TStagedFile> FStaged;
};

}  // namespace lcdpic::download
