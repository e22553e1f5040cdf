// Editing the picture list in the real window, the operator scripted: adding
// with the limit, numbering, repeat and resolution checks, removing,
// clearing, checking all, moving rows with their flags, focus and the
// preview, and a file that cannot be read in the middle of an add.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>

#include "png_writer.h"
#include "window_fixture.h"
#include "window/image_box.h"

namespace lcdpic::window {
namespace {

using testing::Describe;

// Shared fixture for every test below. The window, list, dialog recorder, `ui` and `files` are
// used here as TWindowTest members, and each test chooses an LCD size before its first add.
class PictureList : public testing::TWindowTest {
 protected:
  // `count` files of no picture kind, so no size check and no decoding.
  QStringList PlainFiles(int count, const std::string& prefix = "f") {
    // Names run prefix plus index plus ".txt", e.g. "old0.txt", "old1.txt". Giving two batches
    // different prefixes keeps their names apart, so no repeat question is raised between them.
    QStringList paths;
    // Each file holds the one default byte of Other, and the ".txt" kind gets no size check.
    for (int i = 0; i < count; ++i) paths << files.Other(prefix + std::to_string(i) + ".txt");
    return paths;
  }

  // Reads the tick of one row from the column found by Col.
  bool Checked(int row) const { return list.CellBool(row, Col(u"ColChk")); }
  // True only when every bit of `flag` is set, so Has(sfNodeFocused | sfLastFocused) needs both
  // bits, not either.
  bool Has(TState flag) const { return (window.State() & flag) == flag; }

  // Tests that look at the preview or click a cell call this first, so the view has a real size.
  void ShowWindow() {
    window.show();
    // A failed ASSERT here ends only this helper, not the calling test, as with any gtest fatal
    // assertion in a subroutine.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
};

// One add of two right-sized pictures checks the recorded file dialog and the rows it yields. It
// also checks the state flags after the add and that the current folder moves to where the files
// were chosen.
TEST_F(PictureList, AddShowsTheDialogWithItsFiltersAndFollowsTheChosenFolder) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  // Taken before the add, because the add changes the current folder; the first dialog must still
  // start here.
  const QString start = QDir::currentPath();
  const QString first = files.Bmp24("sub/a.bmp", 320, 240);
  const QString second = files.Bmp24("sub/b.bmp", 320, 240);
  // A single Add makes a single dialog request, which the recorder keeps in FileRequests.
  Add({first, second});

  ASSERT_EQ(dialogs.FileRequests.size(), 1u);
  const TFileDialogRequest& request = dialogs.FileRequests[0];
  EXPECT_EQ(request.Kind, TFileDialogKind::Open);
  EXPECT_TRUE(request.MultiSelect);
  EXPECT_TRUE(request.MustExist);
  EXPECT_EQ(request.InitialDir, start);
  // Description and pattern pairs in the order the dialog must list them. The first pair takes all
  // four picture kinds, and the last takes any file.
  const std::pair<const char*, const char*> filters[] = {
      {"支持文件(*.bmp,*.jpg,*.jpeg,*.png)", "*.bmp;*.jpg;*.jpeg;*.png"},
      {"BMP图片文件(*.bmp)", "*.bmp"},
      {"JPG图片文件(*.jpg,*.jpeg)", "*.jpg;*.jpeg"},
      {"PNG图片文件(*.png)", "*.png"},
      {"所有文件(*.*)", "*.*"},
  };
  // The counts are asserted first so the loop cannot index past either array.
  ASSERT_EQ(request.Filters.size(), std::size(filters));
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    EXPECT_EQ(request.Filters[i].Description, QString::fromUtf8(filters[i].first));
    EXPECT_EQ(request.Filters[i].Patterns, QString::fromUtf8(filters[i].second));
  }

  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), first);
  EXPECT_EQ(Name(1), second);
  EXPECT_EQ(Number(0), 1);
  EXPECT_EQ(Number(1), 2);
  // A freshly added row starts with 0 in the send-progress column.
  EXPECT_EQ(list.CellInt(0, Col(u"ColSendProcess")), 0);
  // gtest evaluates the streamed text only on failure, so front() is called only when Messages is
  // not empty.
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());

  // The first row is focused and the list counts as not empty.
  EXPECT_EQ(list.FocusedRow(), 0);
  // Exact state after adding two rows to an empty list. Row 0 of 2 is focused, so sfFirstFocused
  // is set and sfLastFocused is not, and sfListEmpty is gone.
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfRowTicked | sfNodeFocused | sfFirstFocused);
  EXPECT_TRUE(ui.ActFileClear->isEnabled());
  EXPECT_TRUE(ui.ActFileDown->isEnabled());
  EXPECT_FALSE(ui.ActFileUp->isEnabled());

  // The next dialog starts where the last one ended.
  EXPECT_EQ(QDir::current().canonicalPath(), QDir(files.Folder() + QStringLiteral("/sub")).canonicalPath());
  // An empty choice stands for a cancelled dialog.
  Add({});
  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  // Both sides go through canonicalPath, so separators or links in the temp path do not make equal
  // folders differ.
  EXPECT_EQ(QDir(dialogs.FileRequests[1].InitialDir).canonicalPath(),
            QDir(files.Folder() + QStringLiteral("/sub")).canonicalPath());
  EXPECT_EQ(list.RowCount(), 2) << "a cancelled dialog changes nothing";
}

// RowsBefore rows are added in a first batch and Chosen files in a second. Added is how many of
// the second batch land, and Refused is whether the limit message must appear.
struct TLimitCase {
  const char* Name;
  int RowsBefore;
  int Chosen;
  int Added;
  bool Refused;
};

// Lets gtest print the case by its name in failure output.
void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class ListLimit : public PictureList, public ::testing::WithParamInterface<TLimitCase> {};

// From the cases, a file is still taken while the list holds at most 255 rows, so the list stops
// at 256. For example, 254 rows plus 3 chosen gives 256 rows and one refusal, and 256 rows plus 1
// chosen adds none.
TEST_P(ListLimit, RefusesOnceTheListHoldsMoreThan255Rows) {
  const TLimitCase& c = GetParam();
  // The panel size does not matter here, since plain files get no size check.
  ChooseLcdSize(QStringLiteral("800 X 480"));
  // In At256NoneAtAll, 256 files are added from empty with no message, so the limit message only
  // comes when a 257th file is tried.
  if (c.RowsBefore > 0) Add(PlainFiles(c.RowsBefore, "old"));
  ASSERT_EQ(list.RowCount(), c.RowsBefore);
  ASSERT_TRUE(dialogs.Messages.empty());

  Add(PlainFiles(c.Chosen, "new"));
  EXPECT_EQ(list.RowCount(), c.RowsBefore + c.Added);
  if (c.Refused) {
    ASSERT_EQ(dialogs.Messages.size(), 1u) << "the limit is told once";
    EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("图片总数已经超过极限255个,不能再增加"));
    EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("出错提示"));
    EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::Ok);
  } else {
    EXPECT_TRUE(dialogs.Messages.empty());
  }
  // The add still ends by focusing the first row.
  EXPECT_EQ(list.FocusedRow(), 0);
  EXPECT_FALSE(Has(sfListEmpty));
  // Reports each row past index 255 separately, so an overrun shows how far it went.
  for (int row = 256; row < list.RowCount(); ++row) ADD_FAILURE() << "row " << row << " exists";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListLimit,
    ::testing::Values(TLimitCase{"EmptyListTakes256", 0, 258, 256, true},
                      TLimitCase{"At254TwoOfThree", 254, 3, 2, true},
                      TLimitCase{"At255OneOfThree", 255, 3, 1, true},
                      TLimitCase{"At256NoneAtAll", 256, 1, 0, true},
                      TLimitCase{"At100AllThree", 100, 3, 3, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Numbers are written into the number column of the old rows, and Expected holds the numbers the
// next two files must get.
struct TNumberCase {
  const char* Name;
  std::vector<int> Numbers;  // the list's numbers before the add
  std::vector<int> Expected;  // what two added files get
};

void PrintTo(const TNumberCase& c, std::ostream* os) { *os << c.Name; }

class Numbering : public PictureList, public ::testing::WithParamInterface<TNumberCase> {};

// A new file gets the largest number in the list plus one, capped at 255. For example, {7, 3}
// gives 8 then 9, {254} gives 255 then 255, and {300} gives 255 twice, since the cap applies even
// above it.
TEST_P(Numbering, NextNumberIsTheLargestPlusOneCappedAt255) {
  const TNumberCase& c = GetParam();
  ChooseLcdSize(QStringLiteral("320 X 240"));
  const int before = static_cast<int>(c.Numbers.size());
  // The old rows are numbered by their own add, then overwritten, so only the values in Numbers
  // count.
  if (before > 0) Add(PlainFiles(before, "old"));
  for (int row = 0; row < before; ++row) list.SetCellInt(row, Col(u"ColFileIndex"), c.Numbers[row]);

  // A picture and a file of no picture kind both take a number.
  Add({files.Bmp24("one.bmp", 320, 240), files.Other("two.bin")});
  ASSERT_EQ(list.RowCount(), before + 2);
  EXPECT_EQ(Number(before), c.Expected[0]);
  EXPECT_EQ(Number(before + 1), c.Expected[1]);
  // Adding must not touch the numbers already in the list.
  for (int row = 0; row < before; ++row) EXPECT_EQ(Number(row), c.Numbers[row]) << "never renumbered";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Numbering,
    ::testing::Values(TNumberCase{"EmptyListStartsAtOne", {}, {1, 2}},
                      TNumberCase{"ThreeAndSevenGiveEight", {3, 7}, {8, 9}},
                      TNumberCase{"LargestNeedNotBeLast", {7, 3}, {8, 9}},
                      TNumberCase{"At254", {254}, {255, 255}},
                      TNumberCase{"At255Stays255", {255, 1}, {255, 255}},
                      TNumberCase{"ListFileNumberAbove255", {300}, {255, 255}}),
    [](const auto& info) { return std::string(info.param.Name); });

// First is added, then Second. Asked says whether the repeat question must appear, Answer is
// queued for it, and Rows is the final row count.
struct TRepeatCase {
  const char* Name;
  const char* First;
  const char* Second;
  bool Asked;
  TMsgAnswer Answer;
  int Rows;
};

void PrintTo(const TRepeatCase& c, std::ostream* os) { *os << c.Name; }

class RepeatQuestion : public PictureList, public ::testing::WithParamInterface<TRepeatCase> {};

// Names are compared with case folded only for ASCII letters. "Pic.bin" and "pIC.BIN" count as a
// repeat, while "ä.bin" and "Ä.bin" do not, and "a.bin2" is not a repeat of "a.bin".
TEST_P(RepeatQuestion, AsksWhenTheNameDiffersOnlyInAsciiCase) {
  const TRepeatCase& c = GetParam();
  ChooseLcdSize(QStringLiteral("320 X 240"));
  const QString first = files.Other(c.First);
  const QString second = files.Other(c.Second);
  Add({first});
  // An answer is queued only when a question is expected.
  if (c.Asked) dialogs.Answers.push_back(c.Answer);
  Add({second});

  EXPECT_EQ(list.RowCount(), c.Rows);
  if (!c.Asked) {
    EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
    return;
  }
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  // The question names the second file's path as it was chosen.
  EXPECT_EQ(question.Text, QStringLiteral("文件") + second +
                               QStringLiteral("已经存在列表中,\r\n是否要重复加入列表中?"));
  EXPECT_EQ(question.Title, QStringLiteral("确认"));
  EXPECT_EQ(question.Icon, TMsgIcon::Question);
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNo);
  // Two rows means the repeat was added after a Yes, or was never asked about.
  if (c.Rows == 2) {
    EXPECT_EQ(Name(1), second) << "the second row shows the name as chosen";
    EXPECT_EQ(Number(1), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RepeatQuestion,
    ::testing::Values(
        TRepeatCase{"SameNameYes", "a.bin", "a.bin", true, TMsgAnswer::Yes, 2},
        TRepeatCase{"CaseDiffersYes", "Pic.bin", "pIC.BIN", true, TMsgAnswer::Yes, 2},
        TRepeatCase{"CaseDiffersNo", "Pic.bin", "pIC.BIN", true, TMsgAnswer::No, 1},
        TRepeatCase{"ChineseWithAsciiCase", "图片a.bin", "图片A.bin", true, TMsgAnswer::No, 1},
        TRepeatCase{"NoFoldingBeyondAscii", "ä.bin", "Ä.bin", false, TMsgAnswer::No, 2},
        TRepeatCase{"LongerName", "a.bin", "a.bin2", false, TMsgAnswer::No, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// Several files already in the list (or earlier in the same batch) are
// asked about once, with answers for all of them; one alone keeps the
// plain question.
class BatchRepeats : public PictureList, public ::testing::WithParamInterface<TMsgAnswer> {};

// Trace of the batch [old0, fresh, old1, fresh, old2]: old0, old1 and old2 are already listed, and
// the second fresh repeats the first one in the same batch, so there are 4 repeats. Yes gives 3 +
// 5 = 8 rows, and No gives 3 + 1 = 4.
TEST_P(BatchRepeats, AreAskedAboutOnceForTheWholeBatch) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  const QStringList old = PlainFiles(3, "old");
  Add(old);
  const QString fresh = files.Other("fresh.txt");
  dialogs.Answers.push_back(GetParam());
  Add({old[0], fresh, old[1], fresh, old[2]});

  // A skipped repeat is not counted as a failure, so no error summary follows the question.
  ASSERT_EQ(dialogs.Messages.size(), 1u) << "one question, no summary: skipped repeats are no failure";
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Title, QStringLiteral("确认"));
  EXPECT_EQ(question.Text,
            QStringLiteral("文件") + old[0] + QStringLiteral("等 4 个文件已经存在列表中,\r\n是否要重复加入列表中?"));
  // The detail lists each repeat in batch order, one per line.
  EXPECT_EQ(question.InformativeText, QStringList({old[0], old[1], fresh, old[2]}).join(u'\n'));
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(question.YesCaption, QStringLiteral("全部加入"));
  EXPECT_EQ(question.NoCaption, QStringLiteral("全部跳过"));
  EXPECT_EQ(list.RowCount(), GetParam() == TMsgAnswer::Yes ? 8 : 4);
  // The first fresh file lands right after the three old rows when repeats are skipped. When they
  // are added, it comes after old0.
  EXPECT_EQ(Name(GetParam() == TMsgAnswer::Yes ? 4 : 3), fresh);
  if (GetParam() == TMsgAnswer::No) {
    // After skipping, the status panel reports how many repeats were left out.
    EXPECT_TRUE(ui.PanInfo->text().contains(QStringLiteral("跳过 4 个重复的文件"))) << ui.PanInfo->text().toStdString();
  }
}

// Names the two instances AddAll and SkipAll.
INSTANTIATE_TEST_SUITE_P(Answers, BatchRepeats, ::testing::Values(TMsgAnswer::Yes, TMsgAnswer::No),
                         [](const auto& info) { return info.param == TMsgAnswer::Yes ? "AddAll" : "SkipAll"; });

// Mixed batch at 800 X 480: a 480 X 272 picture is refused with its own size, and the right-sized
// one is still added.
TEST_F(PictureList, APictureOfAnotherResolutionIsRefusedWithItsSize) {
  ChooseLcdSize(QStringLiteral("800 X 480"));
  const QString small = files.Bmp24("small.bmp", 480, 272);
  const QString right = files.Bmp24("right.bmp", 800, 480);
  Add({small, right});

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& refusal = dialogs.Messages[0];
  // The summary text gives the count, and the detail names each refused file.
  EXPECT_EQ(refusal.Text, QStringLiteral("以下 1 个文件没有加入列表:"));
  EXPECT_EQ(refusal.InformativeText,
            small + QStringLiteral("：分辨率为480 X 272,与所选液晶分辨率不一致，不能加入该图片"));
  EXPECT_EQ(refusal.Title, QStringLiteral("出错提示"));
  EXPECT_EQ(refusal.Icon, TMsgIcon::Error);
  EXPECT_EQ(refusal.Buttons, TMsgButtons::Ok);

  ASSERT_EQ(list.RowCount(), 1) << "the refused row is gone, the next file is added";
  EXPECT_EQ(Name(0), right);
  // The refused file takes no number, so the next file gets 1.
  EXPECT_EQ(Number(0), 1);
}

// A PNG is a picture like the others: the same size check and refusal, its
// own kind in the list, and the preview shows it (transparency over black).
TEST_F(PictureList, APngIsCheckedListedAndPreviewedLikeTheOtherPictures) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ShowWindow();
  // Every pixel is RGBA FF 80 00 80, i.e. orange at half alpha.
  const auto png = [this](const std::string& name, int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {0xFF, 0x80, 0x00, 0x80});
    return files.Write(name, lcdpic::testing::EncodePng(width, height, 4, rgba));
  };
  const QString wrong = png("wide.png", 480, 272);
  const QString right = png("shot.png", 320, 240);
  Add({wrong, right});

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].InformativeText,
            wrong + QStringLiteral("：分辨率为480 X 272,与所选液晶分辨率不一致，不能加入该图片"));
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(Name(0), right);
  // A PNG row shows "PNG" as its kind and its size as "W X H".
  EXPECT_EQ(list.CellText(0, Col(u"ColFileType")), QStringLiteral("PNG"));
  EXPECT_EQ(list.CellText(0, Col(u"ColPixelSize")), QStringLiteral("320 X 240"));
  // The centre pixel checked later follows from that: red 0x80 kept to 5 bits is 0x10, widened as
  // 0x10<<3 | 0x10>>2 = 0x84; green 0x40 kept to 6 bits is 0x10, widened as 0x10<<2 | 0x10>>4 =
  // 0x41.
  const QImage shown = ui.ImgPreview->Picture();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.size(), QSize(320, 240));
  // Half of orange over black (80 40 00), as the panel shows it: cut to
  // RGB565 and widened again.
  EXPECT_EQ(shown.pixelColor(160, 120), QColor(0x84, 0x41, 0x00));
}

// Files that are not pictures go in unchecked. A ".bin" file is listed as a BIN file with no size,
// and a ".txt" file with no kind.
TEST_F(PictureList, AFileOfNoPictureKindIsAddedWithoutASizeCheckAndNoPreview) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ShowWindow();
  const QString picture = files.Bmp24("p.bmp", 320, 240);
  Add({picture});
  const QImage shown = ui.ImgPreview->Picture();
  ASSERT_FALSE(shown.isNull());

  // The raw file's size fits no 320 X 240 picture, yet it is not refused, since no size check is
  // made.
  Add({files.Other("raw.bin", std::vector<std::uint8_t>(800 * 480 * 2)), files.Other("readme.txt")});
  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.CellText(1, Col(u"ColFileType")), QStringLiteral("BIN文件"));
  EXPECT_TRUE(list.CellText(1, Col(u"ColPixelSize")).isEmpty());
  EXPECT_TRUE(list.CellText(2, Col(u"ColFileType")).isEmpty());

  // Row 2 is the last row and a ".txt" file, so the focus flags and a blank preview are both
  // checked.
  list.SetFocusedRow(2);
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "a row of another kind shows no picture";
  EXPECT_TRUE(Has(sfNodeFocused | sfLastFocused));
}

// Checks ticks the five rows, Focus is the focused row index, Left holds the numbers that stay,
// and FocusAfter is the number of the row focused afterwards.
struct TDeleteCase {
  const char* Name;
  std::vector<bool> Checks;  // five rows
  int Focus;
  std::vector<int> Left;     // numbers of the rows that stay
  int FocusAfter;            // -1: none
};

void PrintTo(const TDeleteCase& c, std::ostream* os) { *os << c.Name; }

class RemoveChecked : public PictureList, public ::testing::WithParamInterface<TDeleteCase> {};

// Only rows numbered 1 and 5 are pictures, so the preview must show something only when the focus
// ends on one of them.
TEST_P(RemoveChecked, DeletesCheckedRowsAndLeavesTheFlagsOfWhatIsFocused) {
  const TDeleteCase& c = GetParam();
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ShowWindow();
  // A picture first and last, three plain files between.
  Add({files.Bmp24("first.bmp", 320, 240)});
  Add(PlainFiles(3));
  Add({files.SolidBmp24("last.bmp", 320, 240, 0, 0, 255)});
  ASSERT_EQ(list.RowCount(), 5);
  // Ticks are set straight into the cells rather than by clicks.
  for (int row = 0; row < 5; ++row) list.SetCellBool(row, Col(u"ColChk"), c.Checks[row]);
  list.SetFocusedRow(c.Focus);

  // Example: ticks on rows 2 and 3 with row 2 focused leave rows 1, 4 and 5, and the focus moves
  // to 4, the next row left. If the focused last row goes, the row above takes the focus.
  ui.ActFileDel->trigger();
  ASSERT_EQ(list.RowCount(), static_cast<int>(c.Left.size()));
  for (int row = 0; row < list.RowCount(); ++row) EXPECT_EQ(Number(row), c.Left[row]);
  EXPECT_TRUE(dialogs.Messages.empty()) << "no confirmation";
  // The preview follows the focus: the picture of the row focused now, or
  // nothing (a plain file, no row).
  const bool picture = c.FocusAfter == 1 || c.FocusAfter == 5;
  EXPECT_EQ(ui.ImgPreview->Picture().isNull(), !picture);

  EXPECT_EQ(Has(sfListEmpty), c.Left.empty());
  // When every row is deleted, nothing is focused, delete is disabled and the preview is empty.
  if (c.FocusAfter < 0) {
    EXPECT_EQ(list.FocusedRow(), -1);
    EXPECT_FALSE(window.State() & sfNodeFocused);
    EXPECT_FALSE(ui.ActFileDel->isEnabled());
    EXPECT_TRUE(ui.ImgPreview->Picture().isNull());
    return;
  }
  EXPECT_EQ(Number(list.FocusedRow()), c.FocusAfter);
  EXPECT_TRUE(Has(sfNodeFocused));
  // The position flags are worked out again for whichever row is focused after the delete.
  EXPECT_EQ(Has(sfFirstFocused), list.FocusedRow() == 0);
  EXPECT_EQ(Has(sfLastFocused), list.FocusedRow() == list.RowCount() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoveChecked,
    ::testing::Values(
        TDeleteCase{"AllRows", {true, true, true, true, true}, 4, {}, -1},
        TDeleteCase{"FocusedRowStaysAlone", {true, true, false, true, true}, 2, {3}, 3},
        TDeleteCase{"FocusedRowGoesNextTakesIt", {false, true, true, false, false}, 1, {1, 4, 5}, 4},
        TDeleteCase{"FocusedLastGoesRowAboveTakesIt", {false, false, true, true, true}, 4, {1, 2}, 2},
        TDeleteCase{"NothingChecked", {false, false, false, false, false}, 3, {1, 2, 3, 4, 5}, 4}),
    [](const auto& info) { return std::string(info.param.Name); });

// Clearing asks first. No must leave rows and flags as they were, and Yes empties the list.
TEST_F(PictureList, ClearAsksFirstAndEmptiesTheListOnYesOnly) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ShowWindow();
  Add({files.Bmp24("a.bmp", 320, 240), files.Other("b.bin")});
  const QImage shown = ui.ImgPreview->Picture();
  // Saved so the No answer can be shown to change no flag at all.
  const TState before = window.State();

  dialogs.Answers.push_back(TMsgAnswer::No);
  ui.ActFileClear->trigger();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("你确定要清空图片文件列表吗？"));
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("操作确认"));
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Question);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(window.State(), before);

  dialogs.Answers.push_back(TMsgAnswer::Yes);
  ui.ActFileClear->trigger();
  EXPECT_EQ(list.RowCount(), 0);
  // After clearing, only these three flags remain, and every focus and tick flag is gone.
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfListEmpty | sfUndoKept);
  EXPECT_FALSE(ui.ActFileClear->isEnabled());
  EXPECT_FALSE(ui.ActFileDel->isEnabled());
  // The preview held a picture before, so the null check after clearing shows a real change.
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(ui.ImgPreview->Picture().isNull()) << "an emptied list shows no picture";
}

// Each action is tried with the number editor of row 0 open and "99" typed into it. UnSelAll runs
// first, then SelAll.
TEST_F(PictureList, CheckingAllClosesAnOpenNumberEditorWithoutPostingIt) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  ShowWindow();
  Add(PlainFiles(3));
  // Unticking one row makes the ticks mixed, so each action has something to change.
  list.SetCellBool(1, Col(u"ColChk"), false);
  for (QAction* action : {ui.ActUnSelAll, ui.ActSelAll}) {
    SCOPED_TRACE(action->objectName().toStdString());
    const QModelIndex number = list.Model().index(0, Col(u"ColFileIndex"));
    list.setCurrentIndex(number);
    list.edit(number);
    // The editor is found as a spin box under the viewport.
    auto* spin = list.viewport()->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    QTest::keyClicks(spin, "99");
    ASSERT_EQ(spin->text(), QStringLiteral("99"));

    action->trigger();
    const bool checked = action == ui.ActSelAll;
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Checked(row), checked) << row;
    // Waits up to 5000 ms while events run, since the editor may close only after the event loop
    // deletes it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.viewport()->findChild<QSpinBox*>() == nullptr; }, 5000))
        << "the editor is closed";
    QCoreApplication::processEvents();
    // Row 0 keeps its number 1, so the typed 99 was dropped.
    EXPECT_EQ(Number(0), 1) << "the editor's value is not posted";
    // Only the flag that follows the ticks changes.
    EXPECT_EQ(window.State(), sfLcdSizeSet | sfNodeFocused | sfFirstFocused | (checked ? sfRowTicked : 0));
  }
}

// The focus starts on the last row. Up, Up, Down, Down moves row 3 to the top and back, and
// numbers, names and flags travel with the focused row.
TEST_F(PictureList, MovingRowsKeepsNumbersAndBringsTheFlagsAlong) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add(PlainFiles(3));
  const QStringList names{Name(0), Name(1), Name(2)};
  list.SetFocusedRow(2);
  EXPECT_TRUE(Has(sfLastFocused));
  EXPECT_FALSE(ui.ActFileDown->isEnabled());

  struct TStep {
    QAction* Action;
    std::vector<int> Numbers;  // top to bottom after the step
    int Focus;
    bool First;
    bool Last;
  };
  const TStep steps[] = {
      {ui.ActFileUp, {1, 3, 2}, 1, false, false},
      {ui.ActFileUp, {3, 1, 2}, 0, true, false},
      {ui.ActFileDown, {1, 3, 2}, 1, false, false},
      {ui.ActFileDown, {1, 2, 3}, 2, false, true},
  };
  for (const TStep& step : steps) {
    ASSERT_TRUE(step.Action->isEnabled());
    step.Action->trigger();
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(Number(row), step.Numbers[row]);
      // names was read in number order, so number n maps to names[n - 1].
      EXPECT_EQ(Name(row), names[step.Numbers[row] - 1]) << "the row moves whole";
    }
    EXPECT_EQ(list.FocusedRow(), step.Focus);
    EXPECT_EQ(Has(sfFirstFocused), step.First);
    EXPECT_EQ(Has(sfLastFocused), step.Last);
    EXPECT_TRUE(Has(sfNodeFocused));
    // The move actions follow the flags: Up is off on the first row, and Down is off on the last.
    EXPECT_EQ(ui.ActFileUp->isEnabled(), !step.First);
    EXPECT_EQ(ui.ActFileDown->isEnabled(), !step.Last);
  }
}

// After two rows are added below a single focused row, the focus stays on row 0 and its last flag
// is left as it was. Down stays disabled until the focus really changes.
TEST_F(PictureList, ASingleFocusedRowKeepsItsLastFlagWhenRowsAreAddedBelow) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Other("only.bin")});
  EXPECT_TRUE(Has(sfNodeFocused | sfFirstFocused | sfLastFocused));
  EXPECT_FALSE(ui.ActFileUp->isEnabled());
  EXPECT_FALSE(ui.ActFileDown->isEnabled()) << "a single row moves nowhere";

  Add(PlainFiles(2));
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.FocusedRow(), 0);
  EXPECT_TRUE(Has(sfLastFocused)) << "the focus did not move, so no flag was brought up to date";
  EXPECT_FALSE(ui.ActFileDown->isEnabled());

  // Moving to row 1 first makes the return to row 0 a real focus change, which brings the flags up
  // to date.
  list.SetFocusedRow(1);
  list.SetFocusedRow(0);
  EXPECT_FALSE(Has(sfLastFocused));
  EXPECT_TRUE(ui.ActFileDown->isEnabled());
}

// The middle row sets no position flag, and the ends set theirs. A mouse click on a cell must give
// the same flags as setting the focus in code.
TEST_F(PictureList, FocusSetsThePositionFlags) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add(PlainFiles(3));
  struct TFocus {
    int Row;
    TState Flags;
  };
  // Each pair is a row to focus and the position flag it must add.
  for (const TFocus& f : {TFocus{1, 0}, TFocus{2, sfLastFocused}, TFocus{0, sfFirstFocused}}) {
    list.SetFocusedRow(f.Row);
    EXPECT_EQ(window.State(), sfLcdSizeSet | sfRowTicked | sfNodeFocused | f.Flags) << "row " << f.Row;
  }
  // The mouse focuses a row like the code does.
  ShowWindow();
  // The click goes to the centre of row 2's name cell, which needs the window shown for real
  // geometry.
  const QRect cell = list.visualRect(list.Model().index(2, Col(u"ColFileName")));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(list.FocusedRow(), 2);
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfRowTicked | sfNodeFocused | sfLastFocused);
}

// Three ways a chosen file can fail to be read.
enum class TUnreadable { Missing, DamagedBmp, CutJpeg };

struct TUnreadableCase {
  const char* Name;
  TUnreadable Kind;
};

// A 320 x 240 JPEG cut to its first 600 bytes: libjpeg would fill in the
// rest grey and carry on.
std::vector<std::uint8_t> CutJpeg() {
  std::vector<std::uint8_t> pixels(320 * 240 * 3);
  // Fills the pixels with a varied byte pattern.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  std::vector<std::uint8_t> file = lcdpic::testing::EncodeJpeg(320, 240, 3, pixels);
  // Keeps only the first 600 bytes of the encoded file.
  file.resize(600);
  return file;
}

void PrintTo(const TUnreadableCase& c, std::ostream* os) { *os << c.Name; }

class UnreadableFile : public PictureList, public ::testing::WithParamInterface<TUnreadableCase> {};

// The add goes on past the file: the rows before and after it are added,
// and the one summary names it with the system's reason.
TEST_P(UnreadableFile, IsNamedInTheSummaryAndTheAddGoesOn) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  const QString before = files.Bmp24("before.bmp", 320, 240);
  // The three bad files are a path never written, a file of six bytes starting "BM", and the cut
  // JPEG.
  const QString bad = GetParam().Kind == TUnreadable::Missing      ? files.Folder() + QStringLiteral("/gone.bmp")
                      : GetParam().Kind == TUnreadable::DamagedBmp ? files.Other("bad.bmp", {'B', 'M', 0, 0, 0, 0})
                                                                   : files.Write("cut.jpg", CutJpeg());
  const QString after = files.Bmp24("after.bmp", 320, 240);
  Add({before, bad, after});

  // Only the bad file is left out; the files before and after it are both added.
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), before);
  EXPECT_EQ(Name(1), after);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const TMessageRequest& shown = dialogs.Messages[0];
  EXPECT_EQ(shown.Icon, TMsgIcon::Error);
  EXPECT_EQ(shown.Title, QStringLiteral("出错提示"));
  EXPECT_EQ(shown.Text, QStringLiteral("以下 1 个文件没有加入列表:"));
  switch (GetParam().Kind) {
    case TUnreadable::Missing:
      EXPECT_EQ(shown.InformativeText, bad + QStringLiteral("：已经不存在，无法加入（No such file or directory）"));
      break;
    case TUnreadable::DamagedBmp:
      // The system's text, then what is wrong with the file.
      EXPECT_EQ(shown.InformativeText,
                bad + QStringLiteral("：无法读取，不能加入（Bitmap image is not valid: the file is 6 bytes, too "
                                     "short for the headers）"));
      break;
    case TUnreadable::CutJpeg:
      // The decoder's message number, then its own words.
      EXPECT_TRUE(shown.InformativeText.startsWith(bad + QStringLiteral("：无法读取，不能加入（JPEG error #")))
          << shown.InformativeText.toStdString();
      EXPECT_TRUE(shown.InformativeText.endsWith(QStringLiteral(": Premature end of JPEG file）")))
          << shown.InformativeText.toStdString();
      break;
  }
  EXPECT_EQ(list.FocusedRow(), 0) << "the add ends as usual";
  EXPECT_FALSE(Has(sfListEmpty));
  // The status panel counts the two files that were added.
  EXPECT_TRUE(ui.PanInfo->text().contains(QStringLiteral("已加入 2 个文件"))) << ui.PanInfo->text().toStdString();
}

// Each case is named after its kind of bad file.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile,
                         ::testing::Values(TUnreadableCase{"Missing", TUnreadable::Missing},
                                           TUnreadableCase{"DamagedBmp", TUnreadable::DamagedBmp},
                                           TUnreadableCase{"CutJpeg", TUnreadable::CutJpeg}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::window
