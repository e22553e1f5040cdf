// Editing the picture list ctlFileList: adding files with the limit, repeat
// and resolution checks and their numbers, removing the checked rows,
// clearing, checking and unchecking all rows, moving the focused row, and
// showing the focused picture in the preview. Every change of the window's
// state word goes through `setState`; the window wires the actions and the
// list's focus notices to these handlers.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "protocol/constants.h"
#include "window/dialogs.h"
#include "window/state_flags.h"

namespace lcdpic::window {

struct TFrmMainUi;
class TFileListWidget;
class TFileNode;
class TRunGuard;

// The add action refuses more files once the list holds more than this many
// rows, so the list can grow to one row more; numbers given never exceed it.
inline constexpr int kMaxListRows = 255;
inline constexpr std::int32_t kMaxFileIndex = protocol::kMaxPictureNumber;

// The picture dialog's filter entries, in order; the first is preselected.
const std::vector<TFileFilter>& PictureFilters();

class TPictureList {
 public:
  // While `run` is active, nothing here adds, moves or deletes rows.
  TPictureList(TFrmMainUi& ui, TDialogs& dialogs, const TState& state,
               std::function<void(TState)> setState, const TRunGuard& run);

  void ActFileAddExecute();
  // The new row, or null when the file was not added (declined repeat,
  // wrong resolution). A file that cannot be read throws its error.
  TFileNode* AddFileToList(const QString& fileName);
  // Same length and bytes, ASCII letters matched regardless of case.
  bool IsFileInList(const QString& fileName) const;
  // The largest number in the list plus one (1 for an empty list), uncapped.
  std::int32_t GetNextFileIndex() const;

  void ActFileDelExecute();
  void ActFileClearExecute();
  void ActSelAllExecute();
  void ActUnSelAllExecute();
  void ActFileUpExecute();
  void ActFileDownExecute();

  // The list's focus notice; a row of -1 (none) changes nothing.
  void ctlFileListFocusedNodeChanged(int previousRow, int focusedRow);
  // What the list reports; ignored while an operation moves or deletes rows
  // and then brings the flags up to date itself.
  void OnFocusedNodeChanged(int previousRow, int focusedRow);

  // Deletes every row and sets the flags as an empty list has them.
  void DeleteAllRows();

  // The number and progress cells of the row the list file or the run uses.
  int NumberColumn() const;
  int ProgressColumn() const;
  int CheckColumn() const;

 private:
  TFileListWidget& List() const;
  int Column(QStringView name) const;
  void SetAllChecks(bool checked);
  bool MatchesLcdSize(const std::string& pixelSize) const;
  void RefuseResolution(const QString& fileName, const std::string& pixelSize);

  TFrmMainUi& FUi;
  TDialogs& FDialogs;
  const TState& FState;
  std::function<void(TState)> FSetState;
  const TRunGuard& FRun;
  int FQuietFocus = 0;
};

}  // namespace lcdpic::window
