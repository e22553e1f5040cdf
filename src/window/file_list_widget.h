// The picture list LstFiles: a flat list of rows with typed cells, a row
// indicator at the left, grid lines, a popup menu on
// the right mouse button, a notice whenever the focused row changes, and
// files dropped on it from a file manager.
#pragma once

#include <QPointer>
#include <QTableView>

#include "window/file_list_model.h"

#include <QMenu>

namespace lcdpic::window {

class TFileListCells;

class TFileListWidget : public QTableView {
  Q_OBJECT

 public:
  explicit TFileListWidget(QWidget* parent = nullptr);

  TFileListModel& Model() { return *FModel; }
  const TFileListModel& Model() const { return *FModel; }

  int RowCount() const { return FModel->rowCount(); }
  int AppendRow(std::unique_ptr<TListRow> row = nullptr) { return FModel->AppendRow(std::move(row)); }
  TListRow& Row(int row) { return FModel->Row(row); }
  const TListRow& Row(int row) const { return FModel->Row(row); }
  int IndexOf(const TListRow* row) const { return FModel->IndexOf(row); }
  int IndexOf(TRowId id) const { return FModel->IndexOf(id); }
  void DeleteRow(int row) { FModel->DeleteRow(row); }
  // The focus stays with the row it was on, wherever that row goes.
  void MoveRow(int from, int to) { FModel->MoveRow(from, to); }
  void Clear() { FModel->Clear(); }

  QString CellText(int row, int column) const { return FModel->CellText(row, column); }
  void SetCellText(int row, int column, const QString& text) { FModel->SetCellText(row, column, text); }
  bool Ticked(int row) const { return FModel->Ticked(row); }
  void SetTicked(int row, bool ticked) { FModel->SetTicked(row, ticked); }
  int Number(int row) const { return FModel->Number(row); }
  void SetNumber(int row, int number) { FModel->SetNumber(row, number); }
  int Percent(int row) const { return FModel->Percent(row); }
  void SetPercent(int row, int percent) { FModel->SetPercent(row, percent); }

  // -1 when no row is focused.
  int FocusedRow() const;
  void SetFocusedRow(int row);

  // Closes any cell editor open on the row without posting its value.
  void CloseEditorsOnRow(int row);

  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
  QMenu* PopupMenu() const { return FPopupMenu; }

 signals:
  // The focused row changed; either row may be -1 (none).
  void FocusedNodeChanged(int previousRow, int focusedRow);
  // Local files were dropped on the list, in the order dropped.
  void FilesDropped(const QStringList& files);

 protected:
  // A number editor holding text it cannot take stays open, whatever asks
  // it to close (a click on another row), until the text is mended or Esc
  // reverts it; only the list's own closing of editors overrides that.
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ApplyColumnLayout();
  static QStringList DroppedFiles(const QMimeData* data);
  void ShowPopupMenu(const QPoint& position);

  TFileListModel* FModel;
  TFileListCells* FCells;
  QPointer<QMenu> FPopupMenu;
  bool FForcingClose = false;
};

}  // namespace lcdpic::window
