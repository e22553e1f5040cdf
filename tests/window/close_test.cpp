// Closing the window with a list changed since it was last saved or opened
// offers to save it first: 保存 saves and closes (unless the save is
// cancelled), 不保存 closes, 取消 keeps the window. An unchanged list
// closes without a word.
#include <gtest/gtest.h>

#include <QFile>

#include "window_fixture.h"

namespace lcdpic::window {
namespace {

struct TCloseCase {
  const char* Name;
  TMsgAnswer Answer;
  bool SaveChosen;  // 保存 then a file chosen in the save dialog
  bool Closed;
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.Name; }

class CloseChangedList : public testing::TWindowTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseChangedList, AsksToSaveAndDoesWhatTheAnswerSays) {
  const TCloseCase& c = GetParam();
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Bmp24("a.bmp", 320, 240)});
  const QString target = files.Folder() + QStringLiteral("/closing.pls");
  dialogs.Answers.push_back(c.Answer);
  if (c.Answer == TMsgAnswer::Yes) dialogs.FileAnswers.push_back(c.SaveChosen ? QStringList{target} : QStringList{});

  EXPECT_EQ(window.close(), c.Closed);
  ASSERT_GE(dialogs.Messages.size(), 1u);
  const TMessageRequest& question = dialogs.Messages[0];
  EXPECT_EQ(question.Text, QStringLiteral("图片列表已修改，关闭前要保存吗？"));
  EXPECT_EQ(question.Buttons, TMsgButtons::YesNoCancel);
  EXPECT_EQ(question.YesCaption, QStringLiteral("保存"));
  EXPECT_EQ(question.NoCaption, QStringLiteral("不保存"));
  EXPECT_EQ(QFile::exists(target), c.SaveChosen);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseChangedList,
    ::testing::Values(TCloseCase{"SaveSavesAndCloses", TMsgAnswer::Yes, true, true},
                      TCloseCase{"ACancelledSaveKeepsTheWindow", TMsgAnswer::Yes, false, false},
                      TCloseCase{"DontSaveCloses", TMsgAnswer::No, false, true},
                      TCloseCase{"CancelKeepsTheWindow", TMsgAnswer::Cancel, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

class CloseList : public testing::TWindowTest {};

// What a list file keeps decides "changed": saving, opening, or changing a
// row back to what was saved leaves nothing to ask; ticks are not kept.
TEST_F(CloseList, AListAsLastSavedOrOpenedClosesWithoutAQuestion) {
  ChooseLcdSize(QStringLiteral("320 X 240"));
  Add({files.Bmp24("a.bmp", 320, 240), files.Bmp24("b.bmp", 320, 240)});
  const QString target = files.Folder() + QStringLiteral("/kept.pls");
  dialogs.FileAnswers.push_back({target});
  ui.ActSaveList->trigger();
  dialogs.Messages.clear();
  list.SetCellBool(0, Col(u"ColChk"), false);
  list.SetCellInt(1, Col(u"ColFileIndex"), 9);
  list.SetCellInt(1, Col(u"ColFileIndex"), 2);
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(dialogs.Messages.empty()) << testing::Describe(dialogs.Messages.front());

  testing::TScriptedDialogs again;
  TFrmMain reopened(&again, testing::VirtualPortsOnly());
  EXPECT_TRUE(reopened.close()) << "an empty list at start counts as saved";
  const int size = reopened.Ui().CbbLcdSize->findText(QStringLiteral("320 X 240"));
  reopened.Ui().CbbLcdSize->setCurrentIndex(size);
  emit reopened.Ui().CbbLcdSize->activated(size);
  again.FileAnswers.push_back({target});
  reopened.Ui().ActOpenList->trigger();
  ASSERT_EQ(reopened.Ui().LstFiles->RowCount(), 2);
  EXPECT_TRUE(reopened.close());
  EXPECT_TRUE(again.Messages.empty()) << testing::Describe(again.Messages.front());
}

}  // namespace
}  // namespace lcdpic::window
