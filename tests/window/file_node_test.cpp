// A list row and the facts of its file: the cells it fills from the file's
// entry, its place at the end of the list, the facts it keeps instead of the
// entry, and a file that cannot be read leaving the list as it was.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "picture_files.h"
#include "pictures/file_info.h"
#include "window/file_list_widget.h"
#include "window/file_node.h"

namespace lcdpic::window {
namespace {

using testing::TPictureFiles;

struct TRowCase {
  const char* Name;
  std::string File;
  std::vector<std::uint8_t> Bytes;  // empty: a 320 x 240 24-bit BMP
  const char* Type;
  const char* Size;
  const char* Pixels;
};

void PrintTo(const TRowCase& c, std::ostream* os) { *os << c.Name; }

class FileNodeCells : public ::testing::TestWithParam<TRowCase> {};

TEST_P(FileNodeCells, NewRowIsLastCheckedAndShowsItsEntry) {
  const TRowCase& c = GetParam();
  TPictureFiles files;
  TFileListWidget list;
  TFileNode::Create(list, files.Other("first.bin"));
  const QString path = c.Bytes.empty() ? files.Bmp24(c.File, 320, 240) : files.Other(c.File, c.Bytes);

  TFileNode& node = TFileNode::Create(list, path);
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.IndexOf(&node), 1) << "appended as the last row";
  EXPECT_EQ(list.CellText(1, kColFileName), path);
  EXPECT_TRUE(list.Ticked(1));
  EXPECT_EQ(list.CellText(1, kColFileType), QString::fromUtf8(c.Type));
  EXPECT_EQ(list.CellText(1, kColFileSize), QString::fromUtf8(c.Size));
  EXPECT_EQ(list.CellText(1, kColPixelSize), QString::fromUtf8(c.Pixels));
  EXPECT_TRUE(list.CellText(1, kColNumber).isEmpty()) << "the window numbers it";

  EXPECT_EQ(RowNode(list, 1), &node);
  EXPECT_EQ(list.IndexOf(node.Id), 1) << "the row's id resolves to its row";
  EXPECT_EQ(node.FFileName, path.toStdString());
  EXPECT_EQ(node.FFacts.IsPicture, c.Bytes.empty());
  EXPECT_EQ(node.FFacts.Size, (c.Bytes.empty() ? pictures::TPictureSize{320, 240} : pictures::TPictureSize{}));
  EXPECT_EQ(node.FFacts.Stamp, download::StampOf(node.FFileName)) << "the file as it was read";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileNodeCells,
    ::testing::Values(
        TRowCase{"Bmp24", "pic.bmp", {}, "24位BMP", "225K", "320 X 240"},
        TRowCase{"BinFile", "data.bin", std::vector<std::uint8_t>(1023, 7), "BIN文件", "1023B", ""},
        TRowCase{"UnknownKind", "notes.txt", std::vector<std::uint8_t>(2048, 1), "", "2K", ""},
        TRowCase{"ChineseName", "图片一.bin", std::vector<std::uint8_t>(10, 0), "BIN文件", "10B", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FileNode, AFileThatCannotBeReadLeavesTheListAsItWas) {
  TPictureFiles files;
  TFileListWidget list;
  TFileNode::Create(list, files.Other("kept.bin"));
  QSignalSpy inserted(&list.Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&list.Model(), &QAbstractItemModel::rowsRemoved);

  const QString missing = files.Folder() + QStringLiteral("/missing.bmp");
  EXPECT_THROW(TFileNode::Create(list, missing), pictures::TLoadError);
  const QString broken = files.Other("broken.bmp", {'B', 'M', 1, 2, 3});
  EXPECT_THROW(TFileNode::Create(list, broken), pictures::TLoadError);

  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(inserted.count(), 0) << "no row came and went";
  EXPECT_EQ(removed.count(), 0);
}

TEST(FileNode, RowObjectKeepsItsFileThroughMovesAndItsIdGoesWithItsRow) {
  TPictureFiles files;
  TFileListWidget list;
  TFileNode& a = TFileNode::Create(list, files.Other("a.bin"));
  TFileNode& b = TFileNode::Create(list, files.Other("b.bin"));
  const TRowId aId = a.Id, bId = b.Id;
  ASSERT_NE(aId, bId);
  list.MoveRow(1, 0);
  EXPECT_EQ(list.IndexOf(&b), 0);
  EXPECT_EQ(RowNode(list, 0), &b);
  EXPECT_EQ(RowNode(list, 1), &a);
  EXPECT_EQ(list.IndexOf(bId), 0);
  EXPECT_EQ(list.IndexOf(aId), 1);
  list.DeleteRow(0);
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.IndexOf(&a), 0);
  EXPECT_EQ(RowNode(list, 0)->FFileName, files.Folder().toStdString() + "/a.bin");
  // A deleted row's id resolves to nothing, also after a new row is made.
  TFileNode::Create(list, files.Other("c.bin"));
  EXPECT_EQ(list.IndexOf(bId), -1);
  EXPECT_EQ(list.IndexOf(aId), 0);
  EXPECT_EQ(list.IndexOf(TRowId::None), -1);
}

// A file found changed (another picture written over it) updates the cells
// that show it; the row keeps its place, tick and number.
TEST(FileNode, UpdatedFactsShowInTheCells) {
  TPictureFiles files;
  TFileListWidget list;
  const QString path = files.Bmp24("p.bmp", 320, 240);
  TFileNode& node = TFileNode::Create(list, path);
  list.SetNumber(0, 7);
  files.Bmp24("p.bmp", 640, 480);
  const download::TFileFacts now = download::ReadFileFacts(node.FFileName);
  UpdateRowFacts(list, 0, now);
  EXPECT_EQ(node.FFacts, now);
  EXPECT_EQ(list.CellText(0, kColPixelSize), QStringLiteral("640 X 480"));
  EXPECT_EQ(list.CellText(0, kColFileSize), QStringLiteral("900K"));
  EXPECT_EQ(list.Number(0), 7);
  EXPECT_TRUE(list.Ticked(0));
}

}  // namespace
}  // namespace lcdpic::window
