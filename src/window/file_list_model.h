// The rows of the picture list. Each row keeps its tick, its picture number
// and its progress as values, and the texts of its file (path, kind, sizes)
// as text; the list draws and edits every cell by its column's kind.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "window/row_id.h"
#include "protocol/constants.h"

namespace lcdpic::window {

// Path: a text cell holding a file's full path, cut in the middle so that
// the file's own name always shows.
enum class TCellKind { Check, Spin, Text, Path, Progress };

// How a row's last transfer ended: went out whole in a run (the row is
// then unticked, so the next run sends the rest), failed or stopped. None: no
// ending to tell, the cell shows its percentage.
enum class TProgressOutcome { None, Failed, Stopped, Sent };

// The background of a cell that carries a warning.
inline constexpr QRgb kWarningBackground = 0xffffd0c8;

struct TFileListColumn {
  QString Caption;
  TCellKind Kind;
  int Width;        // at start; the file name's column takes what the list gains
  bool Editable;    // by the operator
};

// The seven columns of the picture list, left to right, by their index.
inline constexpr int kColCheck = 0;
inline constexpr int kColNumber = 1;
inline constexpr int kColFileName = 2;
inline constexpr int kColFileType = 3;
inline constexpr int kColFileSize = 4;
inline constexpr int kColPixelSize = 5;
inline constexpr int kColProgress = 6;
const std::vector<TFileListColumn>& FileListColumns();

// Range of the picture number cell.
inline constexpr int kFileIndexMin = protocol::kMinPictureNumber;
inline constexpr int kFileIndexMax = protocol::kMaxPictureNumber;

// One row as the list keeps it: its values, its texts and its id, by which
// the layers below the window name it. Rows that carry more derive from it;
// the list owns its rows, so deleting a row or clearing the list destroys
// them, and a row object keeps its address and its id wherever the row
// moves.
class TListRow {
 public:
  TListRow();
  virtual ~TListRow() = default;
  TListRow(const TListRow&) = delete;
  TListRow& operator=(const TListRow&) = delete;

  // Given when the row is made, never twice in a run.
  const TRowId Id;
  bool Ticked = false;
  // The picture number; 0 until the row is numbered (the board takes 1 to
  // 255, a list file may carry more), and the cell then shows nothing.
  int Number = 0;
  int Percent = 0;  // of the last transfer, 0 to 100
  // The text cells by column (the others stay empty).
  QStringList Cells;
  // Shown beside the percentage of a progress cell (the transfer's speed);
  // not a cell: list files and the cell's value never see it.
  QString ProgressNote;
  // How the row's last transfer ended; its progress cell then says so
  // instead of showing a percentage.
  TProgressOutcome Outcome = TProgressOutcome::None;
  QString OutcomeReason;  // the cell's tooltip
  // A warning per column (duplicate number, wrong pixel size): the cell is
  // marked and shows the text as its tooltip. Empty: no warning.
  std::vector<QString> Warnings;
};

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFileListModel(std::vector<TFileListColumn> columns, QObject* parent = nullptr);

  const TFileListColumn& Column(int column) const;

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
  // Where the row of this id stands now; -1 when no row of the list has it.
  int IndexOf(TRowId id) const;

  bool Ticked(int row) const { return Row(row).Ticked; }
  void SetTicked(int row, bool ticked);
  int Number(int row) const { return Row(row).Number; }
  void SetNumber(int row, int number);
  int Percent(int row) const { return Row(row).Percent; }
  void SetPercent(int row, int percent);
  // A text cell (file name, kind, sizes); the number cell as shown.
  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  QString ProgressNote(int row) const;
  void SetProgressNote(int row, const QString& note);
  TProgressOutcome ProgressOutcome(int row) const { return Row(row).Outcome; }
  QString ProgressOutcomeReason(int row) const { return Row(row).OutcomeReason; }
  void SetProgressOutcome(int row, TProgressOutcome outcome, const QString& reason = {});
  QString CellWarning(int row, int column) const;
  void SetCellWarning(int row, int column, const QString& warning);

  // Takes rows out of the list without destroying them, last to first, and
  // gives them back with the places they stood at, first to last; undoing a
  // removal puts them back there with PutBackRows.
  struct TTakenRow {
    int Place;
    std::unique_ptr<TListRow> Row;
  };
  std::vector<TTakenRow> TakeRows(const std::vector<int>& rows);
  std::vector<TTakenRow> TakeAllRows();
  // Rows taken before, first to last; each goes back to its old place, or
  // last when the list has grown shorter meanwhile.
  void PutBackRows(std::vector<TTakenRow> rows);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  bool ValidCell(int row, int column) const;
  void CellChanged(int row, int column);

  std::vector<TFileListColumn> FColumns;
  std::vector<std::unique_ptr<TListRow>> FRows;
};

}  // namespace lcdpic::window
