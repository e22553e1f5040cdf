// Saving and opening ".pls" list files in the real window, the operator
// scripted: the records written, what opening rebuilds (numbers as stored,
// missing files reported, the repeat and resolution checks), the flags, and
// a save that cannot complete leaving the old list byte for byte.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "window_fixture.h"
#include "download/list_file.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector, because
// the failed stream gives an empty iterator range.
Bytes Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The record of a row as the file must hold it, built from the layout.
Bytes Record(const std::string& name, std::uint16_t number) {
  // A record is 258 bytes: a length byte, the name from byte 1 padded with zeros up to byte 255,
  // then the number low byte first in bytes 256 and 257. For example, number 300 (0x012C) is
  // stored as 0x2C then 0x01.
  Bytes record(258, 0);
  record[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), record.begin() + 1);
  record[256] = static_cast<std::uint8_t>(number & 0xFF);
  record[257] = static_cast<std::uint8_t>(number >> 8);
  return record;
}

class ListFiles : public testing::TWindowTest {
 protected:
  // The resolution is set in the constructor, before any test body runs, since adding pictures and
  // opening lists both need it.
  ListFiles() { ChooseLcdSize(QStringLiteral("320 X 240")); }

  // The path is queued as the next file dialog answer before the action runs, because the action
  // asks the scripted dialog at once and takes the queued answer.
  void Save(const QString& path) {
    dialogs.FileAnswers.push_back({path});
    ui.ActSaveList->trigger();
  }
  void Open(const QString& path) {
    dialogs.FileAnswers.push_back({path});
    ui.ActOpenList->trigger();
  }
  // Records are joined with no header in between. A list file's size is therefore a multiple of
  // 258 unless its last record is cut.
  QString WriteList(const std::string& name, const std::vector<Bytes>& records) {
    Bytes bytes;
    for (const Bytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
    return files.Write(name, bytes);
  }
};

TEST_F(ListFiles, SaveWritesOneRecordPerRowAndSaysSo) {
  const QString a = files.Bmp24("a.bmp", 320, 240);
  const QString b = files.Other("b.bin");
  const QString c = files.Other("图片.txt");
  Add({a, b, c});
  // Add numbered the rows 1, 2 and 3. Row 1 now gets 255, the largest number a record may hold, so
  // its high byte is 0 and its low byte is 0xFF.
  list.SetCellInt(1, Col(u"ColFileIndex"), 255);
  // The flags are kept here to show that saving changes none of them.
  const TState before = window.State();

  const QString target = files.Folder() + QStringLiteral("/saved.pls");
  Save(target);
  // The first file request came from Add, so the save dialog is the second.
  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  const TFileDialogRequest& request = dialogs.FileRequests[1];
  EXPECT_EQ(request.Kind, TFileDialogKind::Save);
  ASSERT_EQ(request.Filters.size(), 1u);
  EXPECT_EQ(request.Filters[0].Description, QStringLiteral("图片列表文件(*.pls)"));
  EXPECT_EQ(request.Filters[0].Patterns, QStringLiteral("*.pls"));
  EXPECT_TRUE(request.ConfirmOverwrite);
  EXPECT_EQ(request.DefaultSuffix, QStringLiteral("pls")) << "a bare name gets .pls";

  const Bytes saved = Slurp(target);
  // Three rows at 258 bytes each make 774 bytes.
  ASSERT_EQ(saved.size(), 774u);
  // Rows 0 and 2 keep the numbers 1 and 3 that Add gave them, and row 1 carries the 255 set above.
  Bytes expected = Record(a.toStdString(), 1);
  for (const Bytes& r : {Record(b.toStdString(), 255), Record(c.toStdString(), 3)}) {
    expected.insert(expected.end(), r.begin(), r.end());
  }
  EXPECT_EQ(saved, expected);
  // The second record starts at byte 258, so its number sits at offsets 514 and 515.
  EXPECT_EQ(saved[258 + 256], 0xFF);
  EXPECT_EQ(saved[258 + 257], 0x00);

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("图片列表已经保存完毕!"));
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("提示"));
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Information);
  EXPECT_EQ(window.State(), before) << "saving changes no flag";
  EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(ListFiles, ACancelledSaveWritesNothing) {
  Add({files.Other("a.bin")});
  dialogs.FileAnswers.push_back({});  // the operator cancels
  ui.ActSaveList->trigger();
  EXPECT_TRUE(dialogs.Messages.empty());
  // Only the file added earlier is in the folder, so the cancelled save created nothing.
  EXPECT_EQ(QDir(files.Folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ListFiles, ASaveThatCannotCompleteLeavesTheOldListByteForByte) {
  QStringList many;
  for (int i = 0; i < 20; ++i) many << files.Other("f" + std::to_string(i) + ".bin");
  // 20 records at 258 bytes make 5160 bytes, more than the 4096-byte limit set below, so the write
  // must fail part way through.
  Add(many);  // 20 records: 5160 bytes
  const Bytes old = Record("/old/entry.bmp", 42);
  const QString target = files.Write("old.pls", old);

  // A disk that fills up half way: no file may grow past 4 KiB.
  struct rlimit limit {};
  // The current limit is read so it can be put back after the save.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
  // makes the write fail with EFBIG ("File too large") instead.
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = limit;
  small.rlim_cur = 4096;
  // Only the soft limit is lowered. An unprivileged process can raise it again up to the untouched
  // hard limit.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Save(target);
  // The limit and the signal are restored right after the save, so the rest of this test and the
  // later tests in the process can write freely.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousSignal);

  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the error only, no success";
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("File too large"))) << Describe(dialogs.Messages[0]);
  // The old 258-byte record survives unchanged, so the failed save never wrote into the target
  // itself.
  EXPECT_EQ(Slurp(target), old);
  // The pattern matches the target's name and any name that extends it. A leftover file named
  // after the target would therefore appear in this list.
  EXPECT_EQ(QDir(files.Folder()).entryList({QStringLiteral("*.pls*")}, QDir::Files),
            QStringList{QStringLiteral("old.pls")})
      << "no temporary file is left";
  EXPECT_EQ(list.RowCount(), 20);
}

// A FIFO chosen as the list file would have been replaced by a file: the
// save is refused with the reason, and the FIFO stays.
TEST_F(ListFiles, ASaveOntoAFifoIsRefusedAndLeavesIt) {
  Add({files.Other("a.bin")});
  const QString fifo = files.Folder() + QStringLiteral("/pipe.pls");
  // mkfifo creates a named pipe that only the owner can read and write.
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  Save(fifo);
  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the error only, no success";
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("Not a regular file"))) << Describe(dialogs.Messages[0]);
  // The path is still a FIFO after the refused save, so it was neither replaced nor removed.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo.toStdString()));
}

TEST_F(ListFiles, OpenRebuildsTheListWithTheStoredNumbersAndReportsUnaddedFilesOnce) {
  const QString a = files.Bmp24("a.bmp", 320, 240);
  const QString b = files.Other("b.bin");
  // 300 x's make the path longer than a record's 255 name bytes. The record built from its first
  // 255 bytes names a file that does not exist.
  const std::string longName = files.Folder().toStdString() + "/" + std::string(300, 'x') + ".bin";
  const QString cut = QString::fromStdString(longName.substr(0, 255));
  const QString gone = files.Folder() + QStringLiteral("/gone.bmp");
  // A file behind a loop of links is not called gone: the summary says why.
  const QString loop = files.Folder() + QStringLiteral("/loop.bmp");
  // The link's relative target is its own name in the same folder. Resolving it fails with ELOOP
  // rather than ENOENT, which gives the second message kind.
  std::filesystem::create_symlink("loop.bmp", loop.toStdString());
  const QString listFile =
      WriteList("in.pls", {Record(a.toStdString(), 255), Record(gone.toStdString(), 2), Record(loop.toStdString(), 3),
                           Record(cut.toStdString(), 4), Record(b.toStdString(), 9)});
  // A row already in the list makes opening ask the replace warning first; the queued Yes answers
  // it.
  Add({files.Other("old.bin")});
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  Open(listFile);

  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(dialogs.FileRequests[1].Kind, TFileDialogKind::Open);
  // A missing list file is still returned by the dialog, so the window's own error names it (see
  // AFileThatIsNoListKeepsTheList).
  EXPECT_FALSE(dialogs.FileRequests[1].MustExist);
  ASSERT_EQ(dialogs.FileRequests[1].Filters.size(), 1u);
  EXPECT_EQ(dialogs.FileRequests[1].Filters[0].Description, QStringLiteral("图片列表文件(*.pls)"));

  ASSERT_EQ(dialogs.Messages.size(), 2u) << "the warning, then one summary";
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("警告:打开列表会清空当前列表的数据，\r\n你确定要操作么?"));
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("操作确认"));
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::YesNo);
  const TMessageRequest& summary = dialogs.Messages[1];
  EXPECT_EQ(summary.Title, QStringLiteral("出错提示"));
  EXPECT_EQ(summary.Icon, TMsgIcon::Error);
  // The files gone, loop and cut are left out, making 3. The informative text lists them one per
  // line, in record order.
  EXPECT_EQ(summary.Text, QStringLiteral("以下 3 个文件没有加入列表:"));
  const QString missing = QStringLiteral("：已经不存在，无法加入（No such file or directory）");
  const QString looped = QStringLiteral("：无法读取，不能加入（Too many levels of symbolic links）");
  EXPECT_EQ(summary.InformativeText, gone + missing + u'\n' + loop + looped + u'\n' + cut + missing);

  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), a);
  // The number comes from the record, not from the row's position: 255 stays 255.
  EXPECT_EQ(Number(0), 255);
  EXPECT_EQ(Name(1), b);
  EXPECT_EQ(Number(1), 9);
  EXPECT_EQ(list.FocusedRow(), -1) << "no row is focused after opening";
  // Its rows come ticked, so they can be removed at once.
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfRowTicked);
}

// Records the board would refuse, or that name nothing, are named in the
// summary by their place; the good records around them are added.
TEST_F(ListFiles, BadRecordsAreNamedInTheSummaryAndTheOthersAdded) {
  const QString a = files.Other("a.bin");
  const QString b = files.Other("b.bin");
  // Cutting a copy to 42 bytes and putting it last makes the file end 42 bytes into record 4.
  Bytes cut = Record(b.toStdString(), 8);
  cut.resize(42);
  const QString listFile =
      WriteList("bad.pls", {Record(a.toStdString(), 300), Record("", 3), Record(b.toStdString(), 5), cut});
  Open(listFile);

  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("以下 3 个文件没有加入列表:"));
  EXPECT_EQ(dialogs.Messages[0].InformativeText,
            QStringList({a + QStringLiteral("：序号 300 不在 1 到 255 之间，无法加入（picture number 300 is outside "
                                            "the board's 1 to 255）"),
                         QStringLiteral("列表文件第 2 条记录：没有文件名，无法加入（record 2 does not name a file）"),
                         QStringLiteral("列表文件第 4 条记录：不完整，无法加入（record 4 is cut short: the file ends "
                                        "after 42 of its 258 bytes）")})
                .join(u'\n'));
  ASSERT_EQ(list.RowCount(), 1);
  // Only record 3 is added, and it keeps its stored number 5.
  EXPECT_EQ(Name(0), b);
  EXPECT_EQ(Number(0), 5);
}

TEST_F(ListFiles, OpeningChecksRepeatsAndTheResolutionChosenNow) {
  const QString match = files.Bmp24("match.bmp", 320, 240);
  const QString other = files.Bmp24("other.bmp", 480, 272);
  const QString raw = files.Other("raw.bin");
  const QString listFile = WriteList("mixed.pls", {Record(match.toStdString(), 1), Record(other.toStdString(), 2),
                                                   Record(raw.toStdString(), 3), Record(match.toStdString(), 4)});
  dialogs.Answers.push_back(TMsgAnswer::No);  // the repeated path
  // With the list empty no replace warning comes, so the single queued No answers the repeat
  // question and the second match record is skipped.
  Open(listFile);  // an empty list asks nothing first

  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("确认"));
  EXPECT_EQ(dialogs.Messages[0].Text,
            QStringLiteral("文件") + match + QStringLiteral("已经存在列表中,\r\n是否要重复加入列表中?"));
  EXPECT_TRUE(dialogs.Messages[0].YesCaption.isEmpty()) << "one repeat: the plain question";
  EXPECT_EQ(dialogs.Messages[1].InformativeText,
            other + QStringLiteral("：分辨率为480 X 272,与所选液晶分辨率不一致，不能加入该图片"));
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), match);
  EXPECT_EQ(Name(1), raw);
  // raw is the second row but keeps its stored number 3.
  EXPECT_EQ(Number(1), 3);
  EXPECT_FALSE(window.State() & sfListEmpty);
}

// Thirty rows, ten of them gone and ten repeats: the repeat question and one
// summary, whatever the answer.
class ThirtyRows : public ListFiles, public ::testing::WithParamInterface<TMsgAnswer> {};

TEST_P(ThirtyRows, TakeAtMostTwoDialogs) {
  std::vector<Bytes> records;
  QStringList gone;
  // Each pass adds three records: an existing file numbered i+1, a missing file numbered i+11, and
  // the same existing file again numbered i+21. That makes 30 records with 10 gone and 10 repeats.
  for (int i = 0; i < 10; ++i) {
    const QString here = files.Other("here" + std::to_string(i) + ".bin");
    gone << files.Folder() + QStringLiteral("/gone%1.bmp").arg(i);
    records.push_back(Record(here.toStdString(), i + 1));
    records.push_back(Record(gone.back().toStdString(), i + 11));
    records.push_back(Record(here.toStdString(), i + 21));
  }
  // One queued answer serves all ten repeats, since they are asked about in a single question.
  dialogs.Answers.push_back(GetParam());
  Open(WriteList("thirty.pls", records));

  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("等 10 个文件已经存在列表中")))
      << Describe(dialogs.Messages[0]);
  EXPECT_EQ(dialogs.Messages[0].YesCaption, QStringLiteral("全部加入"));
  EXPECT_EQ(dialogs.Messages[0].NoCaption, QStringLiteral("全部跳过"));
  EXPECT_EQ(dialogs.Messages[1].Text, QStringLiteral("以下 10 个文件没有加入列表:"));
  // Only the ten missing files are in the summary. Repeats answered No are skipped without being
  // listed.
  EXPECT_EQ(dialogs.Messages[1].InformativeText.split(u'\n').size(), 10);
  for (const QString& path : gone) EXPECT_TRUE(dialogs.Messages[1].InformativeText.contains(path));
  // Yes keeps both copies of each existing file, giving 20 rows. No keeps only the first copies,
  // giving 10.
  EXPECT_EQ(list.RowCount(), GetParam() == TMsgAnswer::Yes ? 20 : 10);
  // Rows follow the file's order. With Yes, the last row is here9's repeat, numbered 9+21 = 30.
  // With No, it is here9's first record, numbered 9+1 = 10.
  EXPECT_EQ(Number(list.RowCount() - 1), GetParam() == TMsgAnswer::Yes ? 30 : 10);
}

INSTANTIATE_TEST_SUITE_P(Answers, ThirtyRows, ::testing::Values(TMsgAnswer::Yes, TMsgAnswer::No),
                         [](const auto& info) { return info.param == TMsgAnswer::Yes ? "AddAll" : "SkipAll"; });

TEST_F(ListFiles, AListOfAnotherResolutionGivesOneSummary) {
  std::vector<Bytes> records;
  // Twelve 320 X 240 pictures are listed, then the screen choice moves to 480 X 272, so every one
  // of them is refused.
  for (int i = 0; i < 12; ++i) {
    records.push_back(Record(files.Bmp24("p" + std::to_string(i) + ".bmp", 320, 240).toStdString(), i + 1));
  }
  ChooseLcdSize(QStringLiteral("480 X 272"));
  Open(WriteList("small.pls", records));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("以下 12 个文件没有加入列表:"));
  // With this many files the informative text is shortened and ends with a note pointing to the
  // details, where all 12 are listed one per line.
  EXPECT_TRUE(dialogs.Messages[0].InformativeText.endsWith(QStringLiteral("……共 12 个，全部列在详细信息中")));
  EXPECT_EQ(dialogs.Messages[0].DetailedText.split(u'\n').size(), 12) << "every file in the details";
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_TRUE(window.State() & sfListEmpty);
}

TEST_F(ListFiles, DecliningTheWarningOrTheDialogKeepsTheList) {
  Add({files.Other("keep.bin")});
  // No to the replace warning stops the action before any file dialog opens.
  dialogs.Answers.push_back(TMsgAnswer::No);
  ui.ActOpenList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 1u) << "no file dialog after No";
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  // The second attempt needs two answers: Yes to the warning, then a cancelled file dialog.
  dialogs.FileAnswers.push_back({});  // the operator cancels the dialog
  ui.ActOpenList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(Name(0), files.Folder() + QStringLiteral("/keep.bin"));
}

// A list file that cannot be read, or a picture chosen by mistake, is
// refused with its reason before the list is touched.
TEST_F(ListFiles, AFileThatIsNoListKeepsTheList) {
  Add({files.Other("a.bin")});
  const TState before = window.State();
  const QString missing = files.Folder() + QStringLiteral("/nope.pls");
  const QString picture = files.Bmp24("photo.bmp", 320, 240);
  // The two cases are a path that does not exist and a picture read as a list, which fails on its
  // first record. Both must stop before the list changes.
  for (const auto& [path, reason] : {std::pair{missing, QStringLiteral("No such file or directory")},
                                     std::pair{picture, QStringLiteral("is not a list file: record 1 does not name a file")}}) {
    SCOPED_TRACE(path.toStdString());
    // Messages are cleared each round so that index 0 is this round's warning and index 1 its
    // refusal.
    dialogs.Messages.clear();
    dialogs.Answers.push_back(TMsgAnswer::Yes);
    Open(path);
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_TRUE(dialogs.Messages[1].Text.contains(reason)) << Describe(dialogs.Messages[1]);
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(window.State(), before);
  }
}

// A path a record cannot hold whole is never stored cut: the save names
// the row and why, and writes nothing.
TEST_F(ListFiles, ASaveOfAPathLongerThanARecordHoldsIsRefused) {
  const QString longPath =
      files.Other(std::string(90, 'p') + "/" + std::string(90, 'q') + "/" + std::string(90, 'r') + ".bin");
  // The record limit counts UTF-8 bytes, so the expected message is built from the UTF-8 length,
  // not the character count.
  const int bytes = int(longPath.toUtf8().size());
  ASSERT_GT(bytes, 255);
  // The long path is the second row, which the message numbers from 1.
  Add({files.Other("short.bin"), longPath});
  const QString target = files.Folder() + QStringLiteral("/saved.pls");
  Save(target);

  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the refusal only, no success";
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("1 行不能存入列表文件，图片列表没有保存:"));
  EXPECT_EQ(dialogs.Messages[0].InformativeText,
            QStringLiteral("第 2 行 ") + longPath +
                QStringLiteral("：文件路径有 %1 字节，列表文件的记录最多存放 255 字节（the full path is %1 bytes, "
                               "longer than the 255 a list record holds）")
                    .arg(bytes));
  // The refusal comes before anything is written, so no target file is created.
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(window.ListFileActions().ListChanged()) << "nothing counts as saved";
}

// Ctrl+S saves to the list file opened or last saved without a dialog;
// Ctrl+Shift+S always asks. A list opened with records left out has no
// such file: saving over it would drop them without a word.
TEST_F(ListFiles, SaveGoesToTheListOpenedOrSavedAndSaveAsAlwaysAsks) {
  EXPECT_EQ(ui.ActSaveList->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(ui.ActSaveListAs->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  const QString a = files.Other("a.bin");
  // Every record names an existing file, so this opened list becomes the file Ctrl+S writes to.
  const QString opened = WriteList("opened.pls", {Record(a.toStdString(), 4)});
  Open(opened);
  ASSERT_EQ(list.RowCount(), 1);
  list.SetCellInt(0, Col(u"ColFileIndex"), 9);
  // A save target is known, so saving writes at once with no dialog and reports in the status bar,
  // not a message box.
  ui.ActSaveList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 1u) << "no dialog for Ctrl+S";
  EXPECT_TRUE(dialogs.Messages.empty()) << "the status bar says it";
  EXPECT_TRUE(ui.PanInfo->text().contains(QStringLiteral("图片列表已经保存完毕!"))) << ui.PanInfo->text().toStdString();
  // The file now holds the row's new number 9.
  EXPECT_EQ(Slurp(opened), Record(a.toStdString(), 9));

  const QString other = files.Folder() + QStringLiteral("/other.pls");
  dialogs.FileAnswers.push_back({other});
  // Save As asks for a path every time. Afterwards, other.pls becomes the file Ctrl+S writes to.
  ui.ActSaveListAs->trigger();
  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(dialogs.FileRequests[1].Kind, TFileDialogKind::Save);
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("图片列表已经保存完毕!"));
  list.SetCellInt(0, Col(u"ColFileIndex"), 10);
  ui.ActSaveList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(Slurp(other), Record(a.toStdString(), 10));
  EXPECT_EQ(Slurp(opened), Record(a.toStdString(), 9)) << "Save As moved Ctrl+S to the new file";

  // The second record names a missing file, so the list opened from it has no save target.
  const QString partly = WriteList("partly.pls", {Record(a.toStdString(), 1), Record("/no/such/file.bin", 2)});
  dialogs.Answers.push_back(TMsgAnswer::Yes);  // replace the list
  Open(partly);
  dialogs.FileAnswers.push_back({});  // the operator cancels the save dialog
  ui.ActSaveList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 4u) << "Ctrl+S asks where";
  // The cancelled dialog left partly.pls with both of its records: 2 × 258 = 516 bytes.
  EXPECT_EQ(Slurp(partly).size(), 2 * 258u) << "the list file keeps its records";
}

}  // namespace
}  // namespace lcdpic::window
