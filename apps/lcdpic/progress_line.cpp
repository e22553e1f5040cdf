#include "progress_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "utf8_characters.h"

namespace lcdpic::cli {

namespace {

constexpr int kLongestBar = 30;
constexpr int kShortestBar = 10;
constexpr const char* kCut = "...";

// East Asian wide and full-width characters: two columns each.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x20000 && c <= 0x3FFFD);
}

struct TCharacter {
  std::string_view Bytes;
  int Columns = 1;
};

std::vector<TCharacter> Characters(const std::string& text) {
  std::vector<TCharacter> out;
  for (const TUtf8Character& character : Utf8Characters(text)) {
    out.push_back({character.Bytes, IsWide(character.Code) ? 2 : 1});
  }
  return out;
}

// The end of `text` in at most `columns`, "..." in front when cut.
std::string KeepEnd(const std::string& text, int columns) {
  if (DisplayColumns(text) <= columns) return text;
  const int room = columns - static_cast<int>(std::char_traits<char>::length(kCut));
  if (room <= 0) return std::string(kCut).substr(0, static_cast<std::size_t>(std::max(columns, 0)));
  const std::vector<TCharacter> characters = Characters(text);
  std::string end;
  int used = 0;
  for (auto it = characters.rbegin(); it != characters.rend() && used + it->Columns <= room; ++it) {
    end.insert(0, std::string(it->Bytes));
    used += it->Columns;
  }
  return kCut + end;
}

}  // namespace

int DisplayColumns(const std::string& utf8) {
  int columns = 0;
  for (const TCharacter& character : Characters(utf8)) columns += character.Columns;
  return columns;
}

std::string FitProgressLine(const TProgressLine& line, int columns) {
  const int width = std::max(columns - 1, 1);
  char figures[160];
  std::snprintf(figures, sizeof figures, " %3d%% %d/%d B %s %4.0f s left  ", line.Percent, line.Sent, line.Total,
                line.Rate.c_str(), line.SecondsLeft);
  const int nameColumns = DisplayColumns(line.Name);
  // The bar and its brackets take what the figures and the name leave.
  const int room = width - DisplayColumns(figures) - nameColumns - 2;
  std::string text;
  if (room >= kShortestBar) {
    const int bar = std::min(room, kLongestBar);
    const int filled = std::clamp(line.Percent, 0, 100) * bar / 100;
    text = "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + figures + line.Name;
  } else {
    // Without the bar (and the figures' leading space); on a console too
    // narrow even for the figures, as many of them as fit.
    const std::string rest = figures + 1;
    const int restColumns = DisplayColumns(rest);
    text = restColumns < width ? rest + KeepEnd(line.Name, width - restColumns)
                               : rest.substr(0, static_cast<std::size_t>(width));
  }
  return "\r" + text + std::string(static_cast<std::size_t>(std::max(width - DisplayColumns(text), 0)), ' ');
}

}  // namespace lcdpic::cli
