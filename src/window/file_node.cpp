/*
 * Builds file rows for the picture list and keeps their cells in step with their files. Create
 * reads a file's facts, fills the row's cells and only then appends the row; UpdateRowFacts later
 * refreshes a file row's facts and cells. PathBytes and PathText carry file names between QString
 * and the byte strings the picture files use.
 */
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
  // ReadFileFacts runs before any row exists, so if it throws, the list is left unchanged.
  std::unique_ptr<TFileNode> node(new TFileNode(std::move(name), std::move(facts)));
  node->FillCells(fileName);
  // The reference is taken before ownership moves into the list; the row object keeps its address
  // there.
  TFileNode& added = *node;
  list.AppendRow(std::move(node));
  return added;
}

TFileNode::TFileNode(std::string fileName, download::TFileFacts facts)
    : FFileName(std::move(fileName)), FFacts(std::move(facts)) {}

// The cells are filled before the row joins the list, so the list shows a
// new row complete at once.
void TFileNode::FillCells(const QString& fileName) {
  Cells.clear();
  // One empty string per column keeps every column index valid. The new row starts ticked, with
  // number 0, which leaves it unnumbered.
  for (std::size_t i = 0; i < FileListColumns().size(); ++i) Cells << QString();
  Ticked = true;
  Cells[kColFileName] = fileName;
  Cells[kColFileSize] = QString::fromStdString(FFacts.SizeText);
  Cells[kColFileType] = QString::fromStdString(FFacts.Kind);
  Cells[kColPixelSize] = QString::fromStdString(FFacts.PixelSize);
}

const TFileNode* RowNode(const TFileListWidget& list, int row) {
  return dynamic_cast<const TFileNode*>(&list.Row(row));
}

void UpdateRowFacts(TFileListWidget& list, int row, const download::TFileFacts& facts) {
  auto* node = dynamic_cast<TFileNode*>(&list.Row(row));
  // A row that is not a file row is left as it is.
  if (node == nullptr) return;
  node->FFacts = facts;
  const auto set = [&](int column, const std::string& text) {
    list.Model().SetCellText(row, column, QString::fromStdString(text));
  };
  set(kColFileSize, facts.SizeText);
  set(kColFileType, facts.Kind);
  set(kColPixelSize, facts.PixelSize);
}

}  // namespace lcdpic::window
