/*
 * Shows the picture list as a table view over a TFileListModel it owns, with a TFileListCells
 * delegate that draws and edits the cells. The constructor fixes selection, editing and drop
 * behaviour and lays out the columns from the model's column definitions. Changes of the current
 * row go out as FocusedNodeChanged, and local files dropped on the list go out as FilesDropped. A
 * right click opens whatever menu SetPopupMenu gave it. Editors close through closeEditor, which
 * keeps a number editor with unacceptable text open unless CloseEditorsOnRow forces it shut.
 */
#include "window/file_list_widget.h"

#include <QHeaderView>
#include <QDropEvent>
#include <QScopedValueRollback>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "window/file_list_cells.h"

namespace lcdpic::window {

namespace {

// Width in pixels of the vertical header that serves as the row indicator.
constexpr int kRowIndicatorWidth = 12;

}  // namespace

// Model and delegate are children of the view, so Qt destroys them with it; FModel is declared
// before FCells, so the model exists when the delegate is built on it.
TFileListWidget::TFileListWidget(QWidget* parent)
    : QTableView(parent),
      FModel(new TFileListModel(FileListColumns(), this)),
      FCells(new TFileListCells(*FModel, this)) {
  setObjectName(QStringLiteral("LstFiles"));
  setModel(FModel);
  setItemDelegate(FCells);
  setShowGrid(true);
  setSortingEnabled(false);
  // Whole rows, several with Shift or Ctrl: the Delete key removes them.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed);
  setWordWrap(false);
  // Tab and Shift+Tab leave the list; the arrows move inside it.
  setTabKeyNavigation(false);
  // Files dropped from a file manager are added as by the add action.
  setAcceptDrops(true);
  // A table view gets its drag events on its viewport, so the viewport must accept drops as well
  // as the view.
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  ApplyColumnLayout();

  // selectionModel() exists only after setModel, so this connection must follow it; an invalid
  // index, as when the list is empty, goes out as -1.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            emit FocusedNodeChanged(previous.isValid() ? previous.row() : -1,
                                    current.isValid() ? current.row() : -1);
          });

  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &TFileListWidget::ShowPopupMenu);
}

void TFileListWidget::ApplyColumnLayout() {
  QHeaderView* header = horizontalHeader();
  header->setDefaultAlignment(Qt::AlignCenter);
  header->setSectionsClickable(false);
  // The file name takes whatever width the list gains or loses.
  header->setStretchLastSection(false);
  for (int column = 0; column < FModel->columnCount(); ++column) {
    const TFileListColumn& def = FModel->Column(column);
    setColumnWidth(column, def.Width);
    // Only the path column stretches, so the file name absorbs every change of width; the check
    // column cannot be resized.
    if (def.Kind == TCellKind::Check) header->setSectionResizeMode(column, QHeaderView::Fixed);
    if (def.Kind == TCellKind::Path) header->setSectionResizeMode(column, QHeaderView::Stretch);
  }
  // No column can be dragged narrower than the check column's design width.
  header->setMinimumSectionSize(FileListColumns().front().Width);

  // The row indicator: a narrow bar at the left that marks the focused row.
  QHeaderView* indicator = verticalHeader();
  indicator->setVisible(true);
  indicator->setFixedWidth(kRowIndicatorWidth);
  indicator->setSectionsClickable(false);
  indicator->setHighlightSections(true);
}

int TFileListWidget::FocusedRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TFileListWidget::SetFocusedRow(int row) {
  // Out of range, -1 included, clears the current index, so FocusedRow then returns -1. Otherwise
  // the current column is kept: focus on (3, 5) moved to row 7 lands on (7, 5).
  if (row < 0 || row >= RowCount()) {
    setCurrentIndex({});
    return;
  }
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  setCurrentIndex(FModel->index(row, column));
}

void TFileListWidget::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  auto* number = qobject_cast<TNumberEditor*>(editor);
  // Esc sends RevertModelCache, which always closes. Any other close of a number editor whose text
  // it cannot take shows the refusal and returns before the base call, so the editor stays open.
  if (number != nullptr && !FForcingClose && hint != QAbstractItemDelegate::RevertModelCache &&
      !number->Acceptable()) {
    number->ShowRefusal();
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void TFileListWidget::CloseEditorsOnRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  // The rollback sets FForcingClose for this loop only and restores it on any return, so
  // closeEditor lets even unacceptable number editors close.
  const QScopedValueRollback forcing(FForcingClose, true);
  for (int column = 0; column < FModel->columnCount(); ++column) {
    // Besides widgets set on a cell, indexWidget returns the open editor.
    if (QWidget* editor = indexWidget(FModel->index(row, column))) {
      // NoHint closes the editor without committing its data, so the row keeps its old value.
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
}

QStringList TFileListWidget::DroppedFiles(const QMimeData* data) {
  QStringList files;
  // Only local file URLs count: other URLs in the same drop are skipped, and a drag carrying none
  // is refused by the handlers below.
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

void TFileListWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TFileListWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TFileListWidget::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit FilesDropped(files);
}

void TFileListWidget::ShowPopupMenu(const QPoint& position) {
  // FPopupMenu is a QPointer, so it reads null when no menu was set or the menu was destroyed. The
  // position arrives in viewport coordinates, hence the mapping from the viewport.
  if (FPopupMenu) FPopupMenu->popup(viewport()->mapToGlobal(position));
}

}  // namespace lcdpic::window
