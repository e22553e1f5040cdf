// The file-size cell's text at every border that matters.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "pictures/size_text.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

using pictures::GetSizeText;

struct TSizeCase {
  const char* Name;
  std::int64_t Bytes;
  const char* Text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.Name; }

class SizeText : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(SizeText, WithAFullStop) { EXPECT_EQ(GetSizeText(GetParam().Bytes, "."), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(
    Examples, SizeText,
    ::testing::Values(TSizeCase{"Zero", 0, "0B"}, TSizeCase{"LastBytes", 1023, "1023B"},
                      TSizeCase{"OneK", 1024, "1K"},
                      // 1.125 exactly: binary rounding would give 1.12.
                      TSizeCase{"HalfRoundsUp", 1152, "1.13K"}, TSizeCase{"OneAndAHalfK", 1536, "1.5K"},
                      TSizeCase{"TenThousand", 10000, "9.77K"},
                      TSizeCase{"Bmp320x240", 54 + 320 * 240 * 3, "225K"},
                      TSizeCase{"JustBelow999Point5", 1024 * 9995 / 10 - 1, "999K"},
                      TSizeCase{"Exactly999Point5", 1024 * 9995 / 10, "1E3K"},
                      TSizeCase{"LastK", 1048575, "1.02E3K"}, TSizeCase{"OneM", 1048576, "1M"},
                      TSizeCase{"Bmp800x480", 54 + 800 * 480 * 3, "1.1M"},
                      TSizeCase{"Bmp800x600", 54 + 800 * 600 * 3, "1.37M"},
                      // 9.9951 and 99.9502 carry into one more digit before the point.
                      TSizeCase{"CarryToTen", 10235, "10K"}, TSizeCase{"CarryToHundred", 102349, "100K"},
                      TSizeCase{"ScientificWithTwoDigits", 1024 * 1010, "1.01E3K"},
                      TSizeCase{"LargestFile", 2147483647, "2.05E3M"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SizeTextSeparator, IsPassedThrough) {
  EXPECT_EQ(GetSizeText(1152, ","), "1,13K");
  EXPECT_EQ(GetSizeText(1048575, ","), "1,02E3K");
  EXPECT_EQ(GetSizeText(1024, ","), "1K");
}

// The user's locale decides the separator. No locale with a comma is
// installed here, so the test compiles one into a private folder.
TEST(SizeTextSeparator, ComesFromTheUsersLocale) {
  TTempDir dir;
  const std::string target = (dir.Path() / "de_DE.UTF-8").string();
  const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  ::setenv("LOCPATH", dir.Path().c_str(), 1);
  const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  const std::string text = GetSizeText(1152);
  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  ASSERT_TRUE(set) << "the compiled locale could not be selected";
  EXPECT_EQ(text, "1,13K");
  EXPECT_EQ(GetSizeText(1152), "1.13K");
}

}  // namespace
}  // namespace lcdpic::testing
