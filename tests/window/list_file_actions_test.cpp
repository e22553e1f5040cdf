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

Bytes Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The record of a row as the file must hold it, built from the layout.
Bytes Record(const std::string& name, std::uint16_t number) {
  Bytes record(258, 0);
  record[0] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), record.begin() + 1);
  record[256] = static_cast<std::uint8_t>(number & 0xFF);
  record[257] = static_cast<std::uint8_t>(number >> 8);
  return record;
}

class ListFiles : public testing::TWindowTest {
 protected:
  ListFiles() { ChooseLcdSize(QStringLiteral("320 X 240")); }

  void Save(const QString& path) {
    dialogs.FileAnswers.push_back({path});
    ui.ActSaveList->trigger();
  }
  void Open(const QString& path) {
    dialogs.FileAnswers.push_back({path});
    ui.ActOpenList->trigger();
  }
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
  list.SetCellInt(1, Col(u"ColFileIndex"), 255);
  const TState before = window.State();

  const QString target = files.Folder() + QStringLiteral("/saved.pls");
  Save(target);
  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  const TFileDialogRequest& request = dialogs.FileRequests[1];
  EXPECT_EQ(request.Kind, TFileDialogKind::Save);
  ASSERT_EQ(request.Filters.size(), 1u);
  EXPECT_EQ(request.Filters[0].Description, QStringLiteral("图片列表文件(*.pls)"));
  EXPECT_EQ(request.Filters[0].Patterns, QStringLiteral("*.pls"));
  EXPECT_TRUE(request.ConfirmOverwrite);
  EXPECT_EQ(request.DefaultSuffix, QStringLiteral("pls")) << "a bare name gets .pls";

  const Bytes saved = Slurp(target);
  ASSERT_EQ(saved.size(), 774u);
  Bytes expected = Record(a.toStdString(), 1);
  for (const Bytes& r : {Record(b.toStdString(), 255), Record(c.toStdString(), 3)}) {
    expected.insert(expected.end(), r.begin(), r.end());
  }
  EXPECT_EQ(saved, expected);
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
  EXPECT_EQ(QDir(files.Folder()).entryList(QDir::Files).size(), 1);
}

TEST_F(ListFiles, ASaveThatCannotCompleteLeavesTheOldListByteForByte) {
  QStringList many;
  for (int i = 0; i < 20; ++i) many << files.Other("f" + std::to_string(i) + ".bin");
  Add(many);  // 20 records: 5160 bytes
  const Bytes old = Record("/old/entry.bmp", 42);
  const QString target = files.Write("old.pls", old);

  // A disk that fills up half way: no file may grow past 4 KiB.
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Save(target);
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousSignal);

  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the error only, no success";
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("File too large"))) << Describe(dialogs.Messages[0]);
  EXPECT_EQ(Slurp(target), old);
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
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  Save(fifo);
  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the error only, no success";
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("Not a regular file"))) << Describe(dialogs.Messages[0]);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo.toStdString()));
}

TEST_F(ListFiles, OpenRebuildsTheListWithTheStoredNumbersAndReportsMissingFiles) {
  const QString a = files.Bmp24("a.bmp", 320, 240);
  const QString b = files.Other("b.bin");
  const std::string longName = files.Folder().toStdString() + "/" + std::string(300, 'x') + ".bin";
  const std::string cut = longName.substr(0, 255);
  const QString gone = files.Folder() + QStringLiteral("/gone.bmp");
  const QString listFile = WriteList("in.pls", {Record(a.toStdString(), 300), Record(gone.toStdString(), 2),
                                                Record(longName.substr(0, 255), 4), Record(b.toStdString(), 9)});
  Add({files.Other("old.bin")});
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  Open(listFile);

  ASSERT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(dialogs.FileRequests[1].Kind, TFileDialogKind::Open);
  EXPECT_FALSE(dialogs.FileRequests[1].MustExist);
  ASSERT_EQ(dialogs.FileRequests[1].Filters.size(), 1u);
  EXPECT_EQ(dialogs.FileRequests[1].Filters[0].Description, QStringLiteral("图片列表文件(*.pls)"));

  ASSERT_EQ(dialogs.Messages.size(), 3u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("警告:打开列表会清空当前列表的数据，\r\n你确定要操作么?"));
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("操作确认"));
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::YesNo);
  for (const auto& [index, name] : {std::pair{1, gone}, std::pair{2, QString::fromStdString(cut)}}) {
    EXPECT_EQ(dialogs.Messages[index].Text,
              QStringLiteral("错误,列表文件") + name + QStringLiteral("已经不存在，无法加入!"));
    EXPECT_EQ(dialogs.Messages[index].Title, QStringLiteral("出错提示"));
    EXPECT_EQ(dialogs.Messages[index].Icon, TMsgIcon::Error);
  }

  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), a);
  EXPECT_EQ(Number(0), 300) << "the number as stored, beyond 255";
  EXPECT_EQ(Name(1), b);
  EXPECT_EQ(Number(1), 9);
  EXPECT_EQ(list.FocusedRow(), -1) << "no row is focused after opening";
  // Its rows come ticked, so they can be removed at once.
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfRowTicked);
}

// 300 bytes: a whole record, then 42 bytes that replace only the start of
// the reused record buffer, so the second record carries the first's number.
TEST_F(ListFiles, AShortLastRecordKeepsTheRestOfTheRecordBeforeIt) {
  const QString a = files.Other("first-of-two.bin");
  const QString b = files.Other("b.bin");
  ASSERT_LE(b.toStdString().size(), 41u) << "the short record must hold the whole name";
  Bytes bytes = Record(a.toStdString(), 17);
  const Bytes second = Record(b.toStdString(), 99);
  bytes.insert(bytes.end(), second.begin(), second.begin() + 42);
  ASSERT_EQ(bytes.size(), 300u);
  Open(files.Write("short.pls", bytes));

  EXPECT_TRUE(dialogs.Messages.empty()) << Describe(dialogs.Messages.front());
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), a);
  EXPECT_EQ(Number(0), 17);
  EXPECT_EQ(Name(1), b);
  EXPECT_EQ(Number(1), 17);
}

TEST_F(ListFiles, OpeningChecksRepeatsAndTheResolutionChosenNow) {
  const QString match = files.Bmp24("match.bmp", 320, 240);
  const QString other = files.Bmp24("other.bmp", 480, 272);
  const QString raw = files.Other("raw.bin");
  const QString listFile = WriteList("mixed.pls", {Record(match.toStdString(), 1), Record(other.toStdString(), 2),
                                                   Record(raw.toStdString(), 3), Record(match.toStdString(), 4)});
  dialogs.Answers.push_back(TMsgAnswer::No);  // the repeated path
  Open(listFile);  // an empty list asks nothing first

  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_TRUE(dialogs.Messages[0].Text.startsWith(QStringLiteral("文件") + other + QStringLiteral("的分辨率为480 X 272")))
      << Describe(dialogs.Messages[0]);
  EXPECT_EQ(dialogs.Messages[1].Title, QStringLiteral("确认"));
  EXPECT_EQ(dialogs.Messages[1].Text,
            QStringLiteral("文件") + match + QStringLiteral("已经存在列表中,\r\n是否要重复加入列表中?"));
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(Name(0), match);
  EXPECT_EQ(Name(1), raw);
  EXPECT_EQ(Number(1), 3);
  EXPECT_FALSE(window.State() & sfListEmpty);
}

TEST_F(ListFiles, DecliningTheWarningOrTheDialogKeepsTheList) {
  Add({files.Other("keep.bin")});
  dialogs.Answers.push_back(TMsgAnswer::No);
  ui.ActOpenList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 1u) << "no file dialog after No";
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  dialogs.FileAnswers.push_back({});  // the operator cancels the dialog
  ui.ActOpenList->trigger();
  EXPECT_EQ(dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(Name(0), files.Folder() + QStringLiteral("/keep.bin"));
}

TEST_F(ListFiles, AListFileThatCannotBeReadLeavesAnEmptyList) {
  Add({files.Other("a.bin")});
  dialogs.Answers.push_back(TMsgAnswer::Yes);
  const QString missing = files.Folder() + QStringLiteral("/nope.pls");
  Open(missing);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_TRUE(dialogs.Messages[1].Text.contains(QStringLiteral("No such file or directory")))
      << Describe(dialogs.Messages[1]);
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_EQ(window.State(), sfLcdSizeSet | sfListEmpty);
}

}  // namespace
}  // namespace lcdpic::window
