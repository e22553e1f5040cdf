// lcdpic list FILE.pls [--json]: the records of a list file, as the window
// reads them (index from 1, number as stored, name, whether the file is
// there). Exit 0 when every listed file exists, 1 when one does not, the
// list cannot be read or the file is not a list file.
// lcdpic list --make OUT.pls FILE[:NUMBER]...: writes a list file the window
// opens, with full paths; a file without a number gets the largest number so
// far plus one (at most 255), as adding to the window's list does. A file
// that is not there, or whose full path does not fit a record, is refused
// with its reason and nothing is written (exit 1); a number that is not one
// is a usage error (exit 2). The file is replaced only once the new one is
// written whole, and only if it is a regular file.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "json_line.h"
#include "download/list_file.h"
#include "download/picture_rules.h"

namespace lcdpic::cli {
namespace {

struct TListOptions {
  bool Json = false;
  std::string Make;
  std::vector<std::string> Args;
};

int PrintList(const std::string& path, bool json) {
  std::vector<download::TPlsRecord> records;
  try {
    records = download::ReadCheckedListFile(path);
  } catch (const std::runtime_error& e) {
    std::cerr << "lcdpic: " << e.what() << '\n';
    return kExitFailed;
  }
  int status = kExitOk;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::error_code error;
    const bool exists = std::filesystem::exists(records[i].Name, error);
    if (!exists) status = kExitFailed;
    if (json) {
      std::cout << JsonLine({{"index", i + 1}, {"number", records[i].Number}, {"file", records[i].Name},
                         {"exists", exists}})
                << '\n';
    } else {
      std::cout << i + 1 << '\t' << records[i].Number << '\t' << records[i].Name << '\t'
                << (exists ? "exists" : "missing") << '\n';
    }
  }
  return status;
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "FILE:NUMBER" when there is text after the last colon; the number is 0
// when none is given. A name that holds a colon itself is taken whole when a
// file of that whole name exists and what follows the colon is no number.
download::TPlsRecord ParseEntry(const std::string& arg) {
  const std::size_t colon = arg.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) return {arg, 0};
  const std::string digits = arg.substr(colon + 1);
  if (!AllDigits(digits)) {
    std::error_code error;
    if (std::filesystem::exists(arg, error)) return {arg, 0};
    throw CLI::ValidationError("FILE:NUMBER", "not a picture number: " + digits + " in " + arg + " (1 to 255)");
  }
  if (digits.size() > 3 || !download::IsPictureNumber(std::stoi(digits))) {
    throw CLI::ValidationError("FILE:NUMBER", "picture number out of range in " + arg + " (1 to 255)");
  }
  return {arg.substr(0, colon), std::stoi(digits)};
}

// Why a file cannot stand in a list record, or empty when it can: the window
// opens only files that are there, by the full path the record holds whole.
std::string Refusal(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (path.size() > download::kPlsNameBytes) {
    return "the full path is " + std::to_string(path.size()) + " bytes, longer than the " +
           std::to_string(download::kPlsNameBytes) + " a list record holds";
  }
  return {};
}

// The records, or nothing when a file was refused (each refusal is printed).
std::optional<std::vector<download::TPlsRecord>> MakeRecords(const std::vector<std::string>& args) {
  std::vector<download::TPlsRecord> records;
  std::vector<std::int32_t> numbers;
  bool refused = false;
  for (const std::string& arg : args) {
    download::TPlsRecord record = ParseEntry(arg);
    record.Name = std::filesystem::absolute(record.Name).string();
    if (const std::string reason = Refusal(record.Name); !reason.empty()) {
      std::cerr << "lcdpic: cannot list \"" << record.Name << "\": " << reason << '\n';
      refused = true;
    }
    if (record.Number == 0) record.Number = download::NextPictureNumber(numbers);
    numbers.push_back(record.Number);
    records.push_back(std::move(record));
  }
  if (refused) return std::nullopt;
  return records;
}

int MakeList(const std::string& out, const std::vector<std::string>& args) {
  const auto records = MakeRecords(args);
  if (!records) return kExitFailed;
  try {
    download::WriteFileAtomically(out, download::EncodeListFile(*records));
  } catch (const std::runtime_error& e) {
    std::cerr << "lcdpic: " << e.what() << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

int RunList(const TListOptions& options) {
  if (!options.Make.empty()) return MakeList(options.Make, options.Args);
  if (options.Args.size() != 1) throw CLI::ValidationError("FILE", "give one list file to show, or --make OUT");
  return PrintList(options.Args[0], options.Json);
}

}  // namespace

void AddListCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TListOptions>();
  CLI::App* list = root.add_subcommand("list", "Show a list file (.pls) of the window, or make one");
  CLI::Option* make = list->add_option("--make", options->Make, "Write a list file of the FILE[:NUMBER] given");
  list->add_flag("--json", options->Json, "One JSON object per record: index, number, file, exists")->excludes(make);
  list->add_option("FILE", options->Args, "The list file to show; with --make, the pictures as FILE[:NUMBER]")
      ->required();
  list->callback([options, &status] { status = RunList(*options); });
}

}  // namespace lcdpic::cli
