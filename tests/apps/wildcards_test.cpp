// Wildcards in file arguments, expanded as a Linux shell expands them
// (the Windows shell leaves them to the program): sorted matches in place
// of the pattern, the pattern's own folder spelling kept, a leading dot
// matched only by a dot, and a pattern that matches nothing refused by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "wildcards.h"

namespace lcdpic::cli {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class WildcardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.jpg", "a.jpg", "c.JPG", "ab.bmp", ".hidden.jpg", "notes.txt"}) FDir.Write(name, {1});
    fs::create_directories(FDir.Path() / "2024" / "x");
    fs::create_directories(FDir.Path() / "2025");
    FDir.Write("2024/cover.bmp", {1});
    FDir.Write("2025/cover.bmp", {1});
    std::ofstream(FDir.Path() / fs::path(u8"图片一.png")) << 1;
    FRoot = Utf8(FDir.Path()) + "/";
  }

  Arguments Expanded(const Arguments& arguments) {
    const TExpandedArguments expanded = ExpandWildcards(arguments);
    EXPECT_EQ(expanded.Error, "");
    return expanded.Arguments;
  }

  testing::TTempDir FDir;
  std::string FRoot;
};

TEST_F(WildcardsTest, APatternBecomesItsSortedMatchesInItsPlace) {
  const std::string r = FRoot;
  const struct {
    const char* Case;
    std::string Pattern;
    Arguments Matches;
    bool WindowsOnly = false;
  } cases[] = {
      {"star, any case, no dot file", r + "*.jpg", {r + "a.jpg", r + "b.jpg", r + "c.JPG"}},
      {"question mark is one character", r + "?.jpg", {r + "a.jpg", r + "b.jpg", r + "c.JPG"}},
      {"a Chinese character is one character", r + "图片?.png", {r + "图片一.png"}},
      {"a dot file by a dot", r + ".*", {r + ".hidden.jpg"}},
      {"folders by a wildcard, a file written out", r + "20*/cover.bmp", {r + "2024/cover.bmp", r + "2025/cover.bmp"}},
      {"folders only before a separator", r + "*/", {r + "2024/", r + "2025/"}},
      {"nested", r + "*/*", {r + "2024/cover.bmp", r + "2024/x", r + "2025/cover.bmp"}},
      {"a backslash parts folders (Windows)", r + "202?\\cover.bmp", {r + "2024\\cover.bmp", r + "2025\\cover.bmp"}, true},
  };
  // Windows names hold no backslash: there it parts folders as '/' does.
  const bool windows = fs::path::preferred_separator == '\\';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    if (c.WindowsOnly && !windows) continue;
    Arguments want = {"lcdpic", "info", "--json"};
    want.insert(want.end(), c.Matches.begin(), c.Matches.end());
    want.push_back("plain.bmp");
    EXPECT_EQ(Expanded({"lcdpic", "info", "--json", c.Pattern, "plain.bmp"}), want);
  }
}

TEST_F(WildcardsTest, OptionsAndPlainArgumentsStayAsTheyAre) {
  const Arguments arguments = {FRoot + "*.jpg", "--size", "320x240", "-o*", "missing.bmp"};
  EXPECT_EQ(Expanded(arguments), arguments) << "the program's name and options are never patterns";
}

TEST_F(WildcardsTest, APatternThatMatchesNothingIsRefusedByName) {
  for (const std::string& pattern : {FRoot + "*.gif", FRoot + "20*/missing.bmp", FRoot + "nowhere/*.jpg"}) {
    SCOPED_TRACE(pattern);
    const TExpandedArguments expanded = ExpandWildcards({"lcdpic", "info", FRoot + "a.jpg", pattern});
    EXPECT_EQ(expanded.Error, "no file matches \"" + pattern + "\"");
  }
}

}  // namespace
}  // namespace lcdpic::cli
