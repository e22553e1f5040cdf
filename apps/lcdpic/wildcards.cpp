#include "wildcards.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/utf8_path.h"
#include "utf8_characters.h"

namespace lcdpic::cli {

namespace {

namespace fs = std::filesystem;

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A folder's or file's name of the pattern and the separator after it
// (empty after the last).
struct TPart {
  std::string Name;
  std::string Separator;
};

std::vector<TPart> SplitPattern(const std::string& pattern) {
  std::vector<TPart> parts(1);
  for (char c : pattern) {
    if (IsSeparator(c)) {
      parts.back().Separator = std::string(1, c);
      parts.emplace_back();
    } else {
      parts.back().Name += c;
    }
  }
  return parts;
}

// The characters of a name, ASCII letters folded.
std::u32string FoldedCharacters(std::string_view text) {
  std::u32string out;
  for (const TUtf8Character& character : Utf8Characters(text)) {
    const char32_t c = character.Code;
    out.push_back(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
  }
  return out;
}

// '*' and '?' against one name; a leading dot is matched only by a dot.
bool Matches(std::string_view pattern, std::string_view name) {
  const std::u32string p = FoldedCharacters(pattern);
  const std::u32string n = FoldedCharacters(name);
  if (!n.empty() && n[0] == U'.' && (p.empty() || p[0] != U'.')) return false;
  std::size_t pi = 0, ni = 0, star = std::u32string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      resume = ni;
    } else if (star != std::u32string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

// The names in `folder` (a prefix of the pattern's spelling, "" for the
// current folder) that match `part`; folders only when more parts follow.
std::vector<std::string> MatchesIn(const std::string& folder, const std::string& part, bool foldersOnly) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(platform::PathFromUtf8(folder.empty() ? "." : folder), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = platform::Utf8FromPath(it->path().filename());
    if (!Matches(part, name)) continue;
    std::error_code kind;
    if (foldersOnly && !it->is_directory(kind)) continue;
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> Expand(const std::string& pattern) {
  const std::vector<TPart> parts = SplitPattern(pattern);
  std::vector<std::string> paths = {""};
  // A name written out after a wildcard ("*/cover.bmp") is taken as it is,
  // so whether it is there is checked at the end.
  bool wildcardSeen = false;
  bool literalAfterWildcard = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TPart& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (!HasWildcard(part.Name)) {
      for (std::string& path : paths) path += part.Name + part.Separator;
      literalAfterWildcard = literalAfterWildcard || (wildcardSeen && !part.Name.empty());
      continue;
    }
    wildcardSeen = true;
    std::vector<std::string> next;
    for (const std::string& path : paths) {
      for (const std::string& name : MatchesIn(path, part.Name, !last)) next.push_back(path + name + part.Separator);
    }
    paths = std::move(next);
  }
  if (literalAfterWildcard) {
    std::erase_if(paths, [](const std::string& path) {
      std::error_code error;
      return !fs::exists(platform::PathFromUtf8(path), error);
    });
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

TExpandedArguments ExpandWildcards(const std::vector<std::string>& arguments) {
  TExpandedArguments out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i == 0 || argument.starts_with('-') || !HasWildcard(argument)) {
      out.Arguments.push_back(argument);
      continue;
    }
    std::vector<std::string> paths = Expand(argument);
    if (paths.empty()) {
      out.Error = "no file matches \"" + argument + "\"";
      return out;
    }
    out.Arguments.insert(out.Arguments.end(), paths.begin(), paths.end());
  }
  return out;
}

}  // namespace lcdpic::cli
