#include "window/file_node.h"

#include <QFile>

#include "window/file_list_widget.h"

namespace lcdpic::window {

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

TFileNode& TFileNode::Create(TFileListWidget& list, const QString& fileName) {
  std::unique_ptr<pictures::TFileInfo> entry = pictures::CreateFileInfo(PathBytes(fileName));
  std::unique_ptr<TFileNode> node(new TFileNode(list, std::move(entry)));
  node->FillCells(fileName);
  TFileNode& added = *node;
  list.AppendRow(std::move(node));
  return added;
}

TFileNode::TFileNode(TFileListWidget& list, std::unique_ptr<pictures::TFileInfo> entry)
    : FFileInfo(std::move(entry)), FList(list) {
  FFileInfo->FNode = Id;
}

TFileNode::~TFileNode() { FFileInfo.reset(); }

int TFileNode::GetColChk() const { return FList.FindColumn(u"ColChk"); }
int TFileNode::GetColFileName() const { return FList.FindColumn(u"ColFileName"); }
int TFileNode::GetColFileSize() const { return FList.FindColumn(u"ColFileSize"); }
int TFileNode::GetColFileType() const { return FList.FindColumn(u"ColFileType"); }
int TFileNode::GetColPixelSize() const { return FList.FindColumn(u"ColPixelSize"); }

// The cells are filled before the row joins the list, so the list shows a
// new row complete at once.
void TFileNode::FillCells(const QString& fileName) {
  Cells.clear();
  for (int i = 0; i < FList.Model().columnCount(); ++i) Cells << QString();
  SetCell(GetColFileName(), fileName);
  SetCell(GetColChk(), BoolToCellText(true));
  SetCell(GetColFileSize(), QString::fromStdString(FFileInfo->GetSizeText()));
  SetCell(GetColFileType(), QString::fromStdString(FFileInfo->FFileType));
  SetCell(GetColPixelSize(), QString::fromStdString(FFileInfo->FPixelSize));
}

void TFileNode::SetCell(int column, const QString& text) {
  if (column >= 0 && column < Cells.size()) Cells[column] = text;
}

pictures::TFileInfo* RowEntry(const TFileListWidget& list, int row) {
  const auto* node = dynamic_cast<const TFileNode*>(&list.Row(row));
  return node != nullptr ? node->FFileInfo.get() : nullptr;
}

}  // namespace lcdpic::window
