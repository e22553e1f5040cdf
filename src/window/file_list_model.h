// The rows of the picture list. Every cell is kept as text, as the list row
// binding and the list files expect; typed reads (integer, boolean) and the
// way a cell is drawn and edited follow its column's kind.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

#include "protocol/constants.h"

namespace lcdpic::window {

enum class TCellKind { Check, Spin, Text, Progress };

struct TFileListColumn {
  QString Name;     // looked up by name, ASCII case ignored
  QString Caption;
  TCellKind Kind;
  int Width;        // 0: takes the rest of the list's width
  bool Editable;    // by the operator
};

// The seven columns of the picture list, left to right.
const std::vector<TFileListColumn>& FileListColumns();

// Range of the picture number cell.
inline constexpr int kFileIndexMin = protocol::kMinPictureNumber;
inline constexpr int kFileIndexMax = protocol::kMaxPictureNumber;

// Compares a column name without regard to the case of ASCII letters only.
bool SameColumnName(QStringView a, QStringView b);

// One row as the list keeps it: its cells (as text) and one general data
// reference that the list never reads. Rows that carry more derive from it;
// the list owns its rows, so deleting a row or clearing the list destroys
// them, and a row object keeps its address wherever the row moves.
class TListRow {
 public:
  TListRow() = default;
  virtual ~TListRow() = default;
  TListRow(const TListRow&) = delete;
  TListRow& operator=(const TListRow&) = delete;

  QStringList Cells;
  void* Data = nullptr;
  // Shown beside the percentage of a progress cell (the transfer's speed);
  // not a cell: list files and the cell's value never see it.
  QString ProgressNote;
};

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFileListModel(std::vector<TFileListColumn> columns, QObject* parent = nullptr);

  const TFileListColumn& Column(int column) const;
  // The first column, in list order, whose name matches; -1 when none does.
  int FindColumn(QStringView name) const;

  // Appends the row as the last one; null appends a plain row. Cells the row
  // does not fill yet are empty.
  int AppendRow(std::unique_ptr<TListRow> row = nullptr);
  void DeleteRow(int row);
  // Moves one row so that it ends up at index `to` of the resulting list.
  void MoveRow(int from, int to);
  void Clear();

  TListRow& Row(int row);
  const TListRow& Row(int row) const;
  // Where the row object stands now; -1 when it is not in the list.
  int IndexOf(const TListRow* row) const;

  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  QString ProgressNote(int row) const;
  void SetProgressNote(int row, const QString& note);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  bool ValidCell(int row, int column) const;

  std::vector<TFileListColumn> FColumns;
  std::vector<std::unique_ptr<TListRow>> FRows;
};

// Typed views of a cell's text.
int CellTextToInt(const QString& text);    // not a number reads as 0
bool CellTextToBool(const QString& text);
QString BoolToCellText(bool value);

}  // namespace lcdpic::window
