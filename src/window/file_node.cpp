#include "window/file_node.h"

#include <QFile>

#include "window/file_list_widget.h"

namespace lcdpic::window {

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString PathText(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

TFileNode& TFileNode::Create(TFileListWidget& list, const QString& fileName) {
  std::string name = PathBytes(fileName);
  download::TFileFacts facts = download::ReadFileFacts(name);
  std::unique_ptr<TFileNode> node(new TFileNode(list, std::move(name), std::move(facts)));
  node->FillCells(fileName);
  TFileNode& added = *node;
  list.AppendRow(std::move(node));
  return added;
}

TFileNode::TFileNode(TFileListWidget& list, std::string fileName, download::TFileFacts facts)
    : FFileName(std::move(fileName)), FFacts(std::move(facts)), FList(list) {}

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
  SetCell(GetColFileSize(), QString::fromStdString(FFacts.SizeText));
  SetCell(GetColFileType(), QString::fromStdString(FFacts.Kind));
  SetCell(GetColPixelSize(), QString::fromStdString(FFacts.PixelSize));
}

void TFileNode::SetCell(int column, const QString& text) {
  if (column >= 0 && column < Cells.size()) Cells[column] = text;
}

const TFileNode* RowNode(const TFileListWidget& list, int row) {
  return dynamic_cast<const TFileNode*>(&list.Row(row));
}

void UpdateRowFacts(TFileListWidget& list, int row, const download::TFileFacts& facts) {
  auto* node = dynamic_cast<TFileNode*>(&list.Row(row));
  if (node == nullptr) return;
  node->FFacts = facts;
  const auto set = [&](int column, const std::string& text) {
    if (column >= 0) list.Model().SetCellText(row, column, QString::fromStdString(text));
  };
  set(node->GetColFileSize(), facts.SizeText);
  set(node->GetColFileType(), facts.Kind);
  set(node->GetColPixelSize(), facts.PixelSize);
}

}  // namespace lcdpic::window
