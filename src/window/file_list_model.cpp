/*
 * Holds the picture list's rows for a Qt table view. Each row is a heap TListRow owned through
 * unique_ptr, with a TRowId from a process-wide counter, a text and a warning per column, and
 * fields for tick, number, percent and progress outcome. Setters change one field and emit
 * dataChanged for that one cell only when the value differs. Structural changes wrap the vector
 * edit in Qt's begin/end calls so the view follows. data() derives every role from the row, so the
 * view and the delegate read the same state.
 */
#include "window/file_list_model.h"

#include <algorithm>
#include <stdexcept>

#include <QMetaType>

namespace lcdpic::window {

const std::vector<TFileListColumn>& FileListColumns() {
  // Built once on first use and shared. Besides caption and kind, each entry holds a width and an
  // editable flag, which only the first two columns set.
  static const std::vector<TFileListColumn> columns{
      {QStringLiteral("选择"), TCellKind::Check, 30, true},
      {QStringLiteral("序号"), TCellKind::Spin, 50, true},
      {QStringLiteral("文件名"), TCellKind::Path, 238, false},
      {QStringLiteral("文件类型"), TCellKind::Text, 59, false},
      {QStringLiteral("文件大小"), TCellKind::Text, 68, false},
      {QStringLiteral("像素大小"), TCellKind::Text, 70, false},
      {QStringLiteral("发送速度"), TCellKind::Progress, 130, false},
  };
  return columns;
}

TFileListModel::TFileListModel(std::vector<TFileListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), FColumns(std::move(columns)) {}

const TFileListColumn& TFileListModel::Column(int column) const {
  // at() throws std::out_of_range for a column outside the list.
  return FColumns.at(static_cast<std::size_t>(column));
}

namespace {

// Rows are made on the window's thread only.
TRowId NextRowId() {
  // Pre-increment from 0 makes the first id 1, and no id is handed out twice in a run.
  static std::uint64_t last = 0;
  return TRowId{++last};
}

}  // namespace

TListRow::TListRow() : Id(NextRowId()) {}

int TFileListModel::AppendRow(std::unique_ptr<TListRow> added) {
  // A null row is replaced by an empty one.
  if (!added) added = std::make_unique<TListRow>();
  while (added->Cells.size() < columnCount()) added->Cells << QString();
  added->Warnings.resize(static_cast<std::size_t>(columnCount()));
  const int row = rowCount();
  beginInsertRows({}, row, row);
  FRows.push_back(std::move(added));
  endInsertRows();
  return row;
}

TListRow& TFileListModel::Row(int row) {
  if (row < 0 || row >= rowCount()) throw std::out_of_range("no such list row");
  return *FRows[static_cast<std::size_t>(row)];
}

const TListRow& TFileListModel::Row(int row) const {
  if (row < 0 || row >= rowCount()) throw std::out_of_range("no such list row");
  return *FRows[static_cast<std::size_t>(row)];
}

int TFileListModel::IndexOf(TRowId id) const {
  // None never matches a row; otherwise the rows are searched in order.
  if (id == TRowId::None) return -1;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i]->Id == id) return static_cast<int>(i);
  }
  return -1;
}

int TFileListModel::IndexOf(const TListRow* row) const {
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    if (FRows[i].get() == row) return static_cast<int>(i);
  }
  return -1;
}

void TFileListModel::DeleteRow(int row) {
  if (row < 0 || row >= rowCount()) throw std::out_of_range("no such list row");
  // The row object (and what it owns) goes once the list no longer shows it.
  beginRemoveRows({}, row, row);
  // Moved into a local, the row is destroyed only when this returns, after endRemoveRows.
  std::unique_ptr<TListRow> removed = std::move(FRows[static_cast<std::size_t>(row)]);
  FRows.erase(FRows.begin() + row);
  endRemoveRows();
}

void TFileListModel::MoveRow(int from, int to) {
  const int count = rowCount();
  if (from < 0 || from >= count || to < 0 || to >= count) {
    throw std::out_of_range("no such list row");
  }
  if (from == to) return;
  // Qt counts the destination in the list before the move.
  const int destination = to > from ? to + 1 : to;
  beginMoveRows({}, from, from, {}, destination);
  std::unique_ptr<TListRow> moved = std::move(FRows[static_cast<std::size_t>(from)]);
  FRows.erase(FRows.begin() + from);
  // After the erase, inserting at `to` leaves the row at final index to.
  FRows.insert(FRows.begin() + to, std::move(moved));
  endMoveRows();
}

std::vector<TFileListModel::TTakenRow> TFileListModel::TakeRows(const std::vector<int>& rows) {
  std::vector<int> places = rows;
  // Sorted and deduplicated: {5, 2, 5} becomes {2, 5}.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  std::vector<TTakenRow> taken;
  // Removed from the highest place down, so the places still to be taken keep their indexes, and
  // each recorded place is the row's index before any removal.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    if (*place < 0 || *place >= rowCount()) throw std::out_of_range("no such list row");
    beginRemoveRows({}, *place, *place);
    taken.push_back({*place, std::move(FRows[static_cast<std::size_t>(*place)])});
    FRows.erase(FRows.begin() + *place);
    endRemoveRows();
  }
  // Back in ascending order, PutBackRows restores each row where it was: {2, 5} reinserts at 2 and
  // then at 5.
  std::reverse(taken.begin(), taken.end());
  return taken;
}

std::vector<TFileListModel::TTakenRow> TFileListModel::TakeAllRows() {
  std::vector<TTakenRow> taken;
  if (FRows.empty()) return taken;
  beginResetModel();
  // Places are 0 to n-1 in list order, so PutBackRows rebuilds the same order.
  for (std::size_t i = 0; i < FRows.size(); ++i) taken.push_back({static_cast<int>(i), std::move(FRows[i])});
  FRows.clear();
  endResetModel();
  return taken;
}

void TFileListModel::PutBackRows(std::vector<TTakenRow> rows) {
  for (TTakenRow& taken : rows) {
    // A place beyond the current end is pinned to it, so the row is appended.
    const int place = std::clamp(taken.Place, 0, rowCount());
    beginInsertRows({}, place, place);
    FRows.insert(FRows.begin() + place, std::move(taken.Row));
    endInsertRows();
  }
}

void TFileListModel::Clear() {
  if (FRows.empty()) return;
  // The old rows are swapped into a local and destroyed after endResetModel.
  std::vector<std::unique_ptr<TListRow>> removed;
  beginResetModel();
  removed.swap(FRows);
  endResetModel();
}

bool TFileListModel::ValidCell(int row, int column) const {
  return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

void TFileListModel::CellChanged(int row, int column) {
  const QModelIndex changed = index(row, column);
  emit dataChanged(changed, changed);
}

void TFileListModel::SetTicked(int row, bool ticked) {
  bool& kept = Row(row).Ticked;
  // An unchanged value emits nothing; the other setters below follow the same rule.
  if (kept == ticked) return;
  kept = ticked;
  CellChanged(row, kColCheck);
}

void TFileListModel::SetNumber(int row, int number) {
  int& kept = Row(row).Number;
  if (kept == number) return;
  kept = number;
  CellChanged(row, kColNumber);
}

void TFileListModel::SetPercent(int row, int percent) {
  int& kept = Row(row).Percent;
  if (kept == percent) return;
  kept = percent;
  CellChanged(row, kColProgress);
}

QString TFileListModel::CellText(int row, int column) const {
  if (!ValidCell(row, column)) throw std::out_of_range("no such list cell");
  const TListRow& kept = *FRows[static_cast<std::size_t>(row)];
  // A number of 0 shows as an empty cell.
  if (column == kColNumber) return kept.Number == 0 ? QString() : QString::number(kept.Number);
  return kept.Cells[column];
}

void TFileListModel::SetCellText(int row, int column, const QString& text) {
  if (!ValidCell(row, column)) throw std::out_of_range("no such list cell");
  // Only text and path cells are stored in Cells; tick, number and progress live in the row's own
  // fields.
  if (Column(column).Kind != TCellKind::Text && Column(column).Kind != TCellKind::Path) {
    throw std::invalid_argument("not a text cell");
  }
  QString& cell = FRows[static_cast<std::size_t>(row)]->Cells[column];
  if (cell == text) return;
  cell = text;
  CellChanged(row, column);
}

QString TFileListModel::ProgressNote(int row) const { return Row(row).ProgressNote; }

void TFileListModel::SetProgressNote(int row, const QString& note) {
  QString& kept = Row(row).ProgressNote;
  if (kept == note) return;
  kept = note;
  CellChanged(row, kColProgress);
}

void TFileListModel::SetProgressOutcome(int row, TProgressOutcome outcome, const QString& reason) {
  TListRow& kept = Row(row);
  if (kept.Outcome == outcome && kept.OutcomeReason == reason) return;
  kept.Outcome = outcome;
  kept.OutcomeReason = reason;
  CellChanged(row, kColProgress);
}

QString TFileListModel::CellWarning(int row, int column) const {
  if (!ValidCell(row, column)) throw std::out_of_range("no such list cell");
  return FRows[static_cast<std::size_t>(row)]->Warnings[static_cast<std::size_t>(column)];
}

void TFileListModel::SetCellWarning(int row, int column, const QString& warning) {
  if (!ValidCell(row, column)) throw std::out_of_range("no such list cell");
  QString& kept = FRows[static_cast<std::size_t>(row)]->Warnings[static_cast<std::size_t>(column)];
  if (kept == warning) return;
  kept = warning;
  CellChanged(row, column);
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent has no rows or columns.
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !ValidCell(index.row(), index.column())) return {};
  const TListRow& row = *FRows[static_cast<std::size_t>(index.row())];
  const QString text = CellText(index.row(), index.column());
  const QString& warning = row.Warnings[static_cast<std::size_t>(index.column())];
  const TCellKind kind = Column(index.column()).Kind;
  switch (role) {
    case Qt::ToolTipRole:
      // Tooltip precedence: the warning first, then a path's full text, then the outcome's reason
      // on the progress cell.
      if (!warning.isEmpty()) return warning;
      if (kind == TCellKind::Path && !text.isEmpty()) return text;
      if (kind == TCellKind::Progress && !row.OutcomeReason.isEmpty()) return row.OutcomeReason;
      return {};
    case Qt::AccessibleDescriptionRole:
      if (kind == TCellKind::Path) return text;
      return warning.isEmpty() ? QVariant() : QVariant(warning);
    case Qt::BackgroundRole:
      // kWarningBackground is an RGBA value, hence fromRgba.
      return warning.isEmpty() ? QVariant() : QVariant(QColor::fromRgba(kWarningBackground));
    case Qt::DisplayRole:
      // Check and progress cells are drawn by the list, not as text.
      return (kind == TCellKind::Check || kind == TCellKind::Progress) ? QVariant() : QVariant(text);
    case Qt::EditRole:
      // A number cell gives its int for editing, other cells their text.
      return kind == TCellKind::Spin ? QVariant(row.Number) : QVariant(text);
    case Qt::TextAlignmentRole:
      return kind == TCellKind::Spin ? QVariant(Qt::AlignCenter) : QVariant();
    default:
      return {};
  }
}

// What the operator edits: the tick and the number, each as its value; a
// value of another type (text that is no number) is refused, never read as 0.
bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !ValidCell(index.row(), index.column())) return false;
  switch (Column(index.column()).Kind) {
    case TCellKind::Check:
      // A Bool is required even when the value could convert: an int 1 is refused too.
      if (value.typeId() != QMetaType::Bool) return false;
      SetTicked(index.row(), value.toBool());
      return true;
    case TCellKind::Spin: {
      if (value.typeId() != QMetaType::Int) return false;
      SetNumber(index.row(), value.toInt());
      return true;
    }
    case TCellKind::Text:
    case TCellKind::Path:
    case TCellKind::Progress:
      return false;
  }
  return false;
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Check cells change on a click, through the list, not through an editor.
  if (Column(index.column()).Kind == TCellKind::Spin && Column(index.column()).Editable) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return {};  // the row indicator carries no text
  if (section < 0 || section >= columnCount()) return {};
  // Headers show the column caption, centred.
  if (role == Qt::DisplayRole) return Column(section).Caption;
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignCenter);
  return {};
}

}  // namespace lcdpic::window
