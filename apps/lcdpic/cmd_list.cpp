// lcdpic list FILE.pls [--json]: the records of a list file, as the window
// reads them (index from 1, number as stored, name, whether the file is
// there), written as they are read, so a list of any length shows at once.
// A record the window and `send --list` would not use says why. Exit 0 when
// every record can be used, 1 when one cannot (a file missing or no regular
// file, a bad record), the list cannot be read or the file is no list file.
// lcdpic list --make OUT.pls FILE[:NUMBER]...: writes a list file the window
// opens, with full paths; a file without a number gets the largest number so
// far plus one (at most 255), as adding to the window's list does. A file
// that is not there or no regular file, or whose full path does not fit a
// record, is refused with its reason and nothing is written (exit 1); a
// number that is not one is a usage error (exit 2); a number given twice is
// warned about. An existing OUT that is no list file (a picture, above all,
// when the output name was forgotten) is left alone unless --force. The file
// is replaced only once the new one is written whole, and only if it is a
// regular file.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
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
#include "platform/utf8_path.h"

namespace lcdpic::cli {
namespace {

struct TListOptions {
  bool Json = false;
  bool Force = false;
  std::string Make;
  std::vector<std::string> Args;
};

struct TRecordState {
  bool Exists = false;  // the file the record names is there
  std::string Text;     // "exists", "missing", or why the record cannot be used
  bool Usable() const { return Text == "exists"; }
};

TRecordState StateOf(const download::TListEntry& entry) {
  const bool named = download::NamesAFile(entry);
  const download::TListedFile file =
      named ? download::CheckListedFile(entry.Record.Name) : download::TListedFile{download::TListedFileFault::Missing, {}};
  // A file the system cannot reach is not known to be there.
  const bool exists =
      file.Fault == download::TListedFileFault::None || file.Fault == download::TListedFileFault::NotRegular;
  if (entry.Fault != download::TRecordFault::None) return {exists, "bad record: " + entry.Reason};
  switch (file.Fault) {
    case download::TListedFileFault::None: return {true, "exists"};
    case download::TListedFileFault::Missing: return {false, "missing"};
    case download::TListedFileFault::Unreachable: return {false, file.Reason};
    case download::TListedFileFault::NotRegular: return {true, "not a regular file: " + file.Reason};
  }
  return {};
}

void PrintRecord(const download::TListEntry& entry, const TRecordState& state, bool json) {
  if (json) {
    nlohmann::ordered_json line = {
        {"index", entry.Index}, {"number", entry.Record.Number}, {"file", entry.Record.Name}, {"exists", state.Exists}};
    if (!state.Usable() && state.Text != "missing") line["error"] = state.Text;
    std::cout << JsonLine(line) << '\n';
  } else {
    std::cout << entry.Index << '\t' << entry.Record.Number << '\t' << entry.Record.Name << '\t' << state.Text << '\n';
  }
}

int PrintList(const std::string& path, bool json) {
  try {
    download::TListFileReader reader(path);
    int status = kExitOk;
    for (std::uint64_t i = 0; i < reader.Count(); ++i) {
      const download::TListEntry entry = reader.Entry(i);
      const TRecordState state = StateOf(entry);
      if (!state.Usable()) status = kExitFailed;
      PrintRecord(entry, state, json);
    }
    return status;
  } catch (const std::runtime_error& e) {
    std::cout.flush();
    std::cerr << "lcdpic: " << e.what() << '\n';
    return kExitFailed;
  }
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The colon of a drive letter ("Z:\dir\x.bmp", "c:/x.bmp") starts a path;
// it never separates a number.
bool IsDriveColon(const std::string& arg, std::size_t colon) {
  const auto letter = static_cast<unsigned char>(arg[0]);
  return colon == 1 && std::isalpha(letter) && (arg.size() == 2 || arg[2] == '\\' || arg[2] == '/');
}

// "FILE:NUMBER" when there is text after the last colon; the number is 0
// when none is given. A name that holds a colon itself is taken whole when a
// file of that whole name exists and what follows the colon is no number.
download::TPlsRecord ParseEntry(const std::string& arg) {
  const std::size_t colon = arg.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) return {arg, 0};
  if (IsDriveColon(arg, colon)) return {arg, 0};
  const std::string digits = arg.substr(colon + 1);
  if (!AllDigits(digits)) {
    std::error_code error;
    const std::filesystem::file_status whole = std::filesystem::status(platform::PathFromUtf8(arg), error);
    if (std::filesystem::exists(whole)) return {arg, 0};
    // A whole name the system cannot check (a loop of symbolic links) is
    // refused with its words, not read as a number that is none.
    if (error && whole.type() != std::filesystem::file_type::not_found) {
      throw CLI::ValidationError("FILE:NUMBER", arg + ": " + error.message());
    }
    throw CLI::ValidationError("FILE:NUMBER", "not a picture number: " + digits + " in " + arg + " (1 to 255)");
  }
  if (digits.size() > 3 || !download::IsPictureNumber(std::stoi(digits))) {
    throw CLI::ValidationError("FILE:NUMBER", "picture number out of range in " + arg + " (1 to 255)");
  }
  return {arg.substr(0, colon), std::stoi(digits)};
}

// Why a file cannot stand in a list record, or empty when it can: the window
// opens only regular files that are there, by the full path the record holds
// whole. The record's own limit comes first: a path too long for it is
// refused for its length, whatever the system makes of such a path.
std::string Refusal(const download::TPlsRecord& record) {
  if (std::string reason = download::CheckRecordForWriting(record).Reason; !reason.empty()) return reason;
  return download::CheckListedFile(record.Name).Reason;
}

// The board keeps the picture sent last under a number: one given twice is
// most likely a slip.
void WarnAboutRepeatedNumbers(const std::vector<download::TPlsRecord>& records) {
  std::map<std::int32_t, std::vector<std::string>> namesByNumber;
  for (const download::TPlsRecord& record : records) namesByNumber[record.Number].push_back(record.Name);
  for (const auto& [number, names] : namesByNumber) {
    if (names.size() < 2) continue;
    std::cerr << "lcdpic: warning: number " << number << " is given to " << names.size() << " files (";
    for (std::size_t i = 0; i < names.size(); ++i) std::cerr << (i > 0 ? ", " : "") << names[i];
    std::cerr << "); the board keeps only the one sent last\n";
  }
}

// The records, or nothing when a file was refused (each refusal is printed).
std::optional<std::vector<download::TPlsRecord>> MakeRecords(const std::vector<std::string>& args) {
  std::vector<download::TPlsRecord> records;
  std::vector<std::int32_t> numbers;
  bool refused = false;
  for (const std::string& arg : args) {
    download::TPlsRecord record = ParseEntry(arg);
    record.Name = platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(record.Name)));
    if (record.Number == 0) record.Number = download::NextPictureNumber(numbers);
    if (const std::string reason = Refusal(record); !reason.empty()) {
      std::cerr << "lcdpic: cannot list \"" << record.Name << "\": " << reason << '\n';
      refused = true;
    }
    numbers.push_back(record.Number);
    records.push_back(std::move(record));
  }
  if (refused) return std::nullopt;
  return records;
}

// Empty when `out` may be replaced: it is not there, is a list file, or
// --force says so. Anything that is not a regular file is left to the save,
// which refuses it.
std::string ReplaceRefusal(const std::string& out, bool force) {
  std::error_code error;
  if (force || !std::filesystem::is_regular_file(platform::PathFromUtf8(out), error)) return {};
  const std::string reason = download::NotAListFileReason(out);
  if (reason.empty()) return {};
  return "will not replace \"" + out + "\": it is not a list file (" + reason + "); --force replaces it";
}

int MakeList(const TListOptions& options) {
  // A number that is none is a usage error, before any file is looked at.
  const auto records = MakeRecords(options.Args);
  try {
    if (const std::string refusal = ReplaceRefusal(options.Make, options.Force); !refusal.empty()) {
      std::cerr << "lcdpic: " << refusal << '\n';
      return kExitFailed;
    }
    if (!records) return kExitFailed;
    WarnAboutRepeatedNumbers(*records);
    download::WriteFileAtomically(options.Make, download::EncodeListFile(*records));
  } catch (const std::runtime_error& e) {
    std::cerr << "lcdpic: " << e.what() << '\n';
    return kExitFailed;
  }
  return kExitOk;
}

int RunList(const TListOptions& options) {
  // "--make --force OUT" would take --force as the file to write.
  if (options.Make.starts_with("-")) {
    throw CLI::ValidationError("--make", "give the list file to write right after --make, not " + options.Make);
  }
  if (!options.Make.empty()) return MakeList(options);
  if (options.Args.size() != 1) throw CLI::ValidationError("FILE", "give one list file to show, or --make OUT");
  return PrintList(options.Args[0], options.Json);
}

}  // namespace

void AddListCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TListOptions>();
  CLI::App* list = root.add_subcommand("list", "Show a list file (.pls) of the window, or make one");
  CLI::Option* make = list->add_option("--make", options->Make, "Write a list file of the FILE[:NUMBER] given");
  list->add_flag("--force", options->Force, "With --make: replace OUT even when it is no list file")->needs(make);
  list->add_flag("--json", options->Json, "One JSON object per record: index, number, file, exists, error")
      ->excludes(make);
  list->add_option("FILE", options->Args, "The list file to show; with --make, the pictures as FILE[:NUMBER]")
      ->required();
  list->callback([options, &status] { status = RunList(*options); });
}

}  // namespace lcdpic::cli
