// Editing the picture list LstFiles: adding files with the limit, repeat
// and resolution checks and their numbers, removing the checked or the
// selected rows, clearing, undoing, checking and unchecking all rows, moving
// the focused row, and showing the focused picture in the preview. Every change of the window's
// state word goes through `setState`; the window wires the actions and the
// list's focus notices to these handlers.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>

#include "download/picture_at_turn.h"
#include "pictures/panel_fit.h"
#include "window/row_id.h"
#include "protocol/constants.h"
#include "window/add_batch.h"
#include "window/dialogs.h"
#include "window/file_list_model.h"
#include "window/list_undo.h"
#include "window/state_flags.h"

namespace lcdpic::pictures {
class TImgFile;
}

namespace lcdpic::window {

struct TFrmMainUi;
class TFileListWidget;
class TFileNode;
class TWindowModel;

// The add action refuses more files once the list holds more than this many
// rows, so the list can grow to one row more.
inline constexpr int kMaxListRows = 255;
// The most rows the list ever holds; undoing a removal never goes past it.
inline constexpr int kListRowLimit = kMaxListRows + 1;

// Whether two paths name the same list entry: the same length and bytes,
// ASCII letters matched regardless of case.
bool SameListedName(const QString& a, const QString& b);

// The picture dialog's filter entries, in order; the first is preselected.
const std::vector<TFileFilter>& PictureFilters();

class TPictureList {
 public:
  TPictureList(TFrmMainUi& ui, const TWindowModel& model, TDialogs& dialogs, const TState& state,
               std::function<void(TState)> setState);
  ~TPictureList();
  TPictureList(const TPictureList&) = delete;
  TPictureList& operator=(const TPictureList&) = delete;

  void ActFileAddExecute();
  // Files dropped on the list, in the order dropped: the same checks as
  // the add action's, and only while that action is enabled.
  void AddDroppedFiles(const QStringList& files);
  // The new row, or null when the file was not added: a repeat the batch
  // skips, or a picture of another resolution (told to the batch). A file
  // that cannot be read throws its error.
  TFileNode* AddFileToList(const QString& fileName, TAddBatch& batch);
  // Same length and bytes, ASCII letters matched regardless of case.
  bool IsFileInList(const QString& fileName) const;
  // The number the next added file gets: the largest number in the list
  // plus one (1 for an empty list), at most 255.
  std::int32_t GetNextFileIndex() const;

  // All three keep what they removed, so that ActUndoExecute (Ctrl+Z) puts
  // it back: the rows with their numbers, ticks and places. The remove
  // action takes the ticked rows, the Delete key (ActRowDel) the selected.
  void ActFileDelExecute();
  void ActRowDelExecute();
  void ActFileClearExecute();
  // Undoes the last step not undone yet. One that would take the list past
  // kListRowLimit rows is refused with a message: the list stays as it is
  // and the step is kept, rather than putting back only some of its rows.
  void ActUndoExecute();
  // A step that Ctrl+Z undoes before the ones kept earlier.
  void KeepUndoStep(std::unique_ptr<TUndoStep> step);
  // Forgets the steps whose work the operator has put back by hand.
  void DropMootUndo();
  // Forgets every step kept for undoing (the list is being replaced).
  void ForgetUndo();
  void ActSelAllExecute();
  void ActUnSelAllExecute();
  void ActFileUpExecute();
  void ActFileDownExecute();

  // The list's focus notice; a row of -1 (none) changes nothing.
  void LstFilesFocusedNodeChanged(int previousRow, int focusedRow);
  // What the list reports; ignored while an operation moves or deletes rows
  // and then brings the flags up to date itself.
  void OnFocusedNodeChanged(int previousRow, int focusedRow);

  // The operator chose another resolution: picture rows of another size are
  // unticked and their pixel-size cells marked, rows of the new size lose
  // their mark. Returns the rows it unticked.
  std::vector<TRowId> MarkRowsOfOtherSize();
  // Whether the row may go to the board: not a picture of another size
  // than the one chosen now.
  bool FitsLcdSize(int row) const;

  // Two ticked rows that the run would send with the same picture number
  // (its low 8 bits, as the board gets it): the later would overwrite the
  // earlier on the board.
  bool TickedNumbersRepeat() const;

  // The row's file was found changed: its cells and marks follow.
  void FollowFileChange(int row, const download::TFileFacts& now);

  // A download run unticked these rows as it sent them; Ctrl+Z ticks them
  // again (the next run would otherwise send only the rest).
  void KeepUntickedForUndo(const std::vector<TRowId>& rows);
  // Ticks again those of the rows still in the list and unticked; returns
  // how many.
  int RetickRows(const std::vector<TRowId>& rows);
  // Whether any of the rows is still in the list and unticked.
  bool AnyUntickedRow(const std::vector<TRowId>& rows) const;

  // Shows the focused row's picture again (a run has loaded it anew).
  void RefreshPreview() { FollowFocus(); }

  // The picture a download run has loaded for the row whose turn it is: the
  // preview shows it rather than reading the file again. Null: none.
  void SetPictureInHand(TRowId row, const pictures::TImgFile* picture);

  // Deletes every row and sets the flags as an empty list has them.
  void DeleteAllRows();

 private:
  TFileListWidget& List() const;
  void SetAllChecks(bool checked);
  // Marks the pixel-size cells against the resolution chosen now; unticks
  // the marked rows when asked. Returns the rows it unticked.
  std::vector<TRowId> MarkSizes(bool untick);
  // The add action's work once its files are chosen.
  void AddChosenFiles(const QStringList& files);
  // Adds the files in order as one batch (one repeat question, one
  // summary), then focuses the first row as the add action does.
  void AddFiles(std::vector<TBatchFile> files);
  // Brings sfRowTicked in line with the check cells.
  void FollowTicks();
  // Marks every number cell whose number another row also has.
  void MarkRepeatedNumbers();
  // The preview shows the focused row's picture, loaded now, or nothing.
  void FollowFocus();
  // Takes the rows (ascending) out of the list, keeping them for undoing.
  void RemoveRows(const std::vector<int>& rows);
  void KeepForUndo(std::vector<TFileListModel::TTakenRow> rows, const QString& said);
  // Puts removed rows back; returns what the status bar says.
  QString PutBack(std::vector<TFileListModel::TTakenRow> rows);
  // False, with the reason shown, when undoing the step would take the list
  // past its limit.
  bool UndoFits(const TUndoStep& step);
  // sfUndoKept follows whether anything is left to undo.
  void FollowUndo();
  void ShowInfo(const QString& text);
  bool MatchesLcdSize(pictures::TPictureSize size) const;
  void RefuseResolution(TAddBatch& batch, const QString& fileName, const std::string& pixelSize);

  TFrmMainUi& FUi;
  const TWindowModel& FModel;
  TDialogs& FDialogs;
  const TState& FState;
  std::function<void(TState)> FSetState;
  int FQuietFocus = 0;
  bool FMarking = false;
  TListUndo FUndo;
  std::vector<QMetaObject::Connection> FWatches;
  TRowId FInHandRow = TRowId::None;
  const pictures::TImgFile* FInHand = nullptr;
};

}  // namespace lcdpic::window
