// Saving the picture list to a ".pls" list file and rebuilding it from one:
// each row's full path and picture number, in list order. Opening adds every
// listed file again as one batch of the list's own add routine, so each is
// checked for repetition and against the resolution chosen now, and every
// file or record not added is named in one summary.
#pragma once

#include "window/dialogs.h"
#include "window/state_flags.h"

#include <functional>
#include <vector>

#include "download/list_file.h"

namespace lcdpic::window {

struct TFrmMainUi;
class TPictureList;

// The list dialogs' only filter entry.
TFileFilter ListFileFilter();

class TListFileActions {
 public:
  TListFileActions(TFrmMainUi& ui, TDialogs& dialogs, TPictureList& pictures, const TState& state,
                   std::function<void(TState)> setState);

  // Ctrl+S: to the list file opened or last saved; a list that has none
  // yet is saved as a new one.
  void ActSaveListExecute();
  // Ctrl+Shift+S: always asks where.
  void ActSaveListAsExecute();
  void ActOpenListExecute();
  // Replaces the list with the one in `path` without asking (the window
  // reopening its last list at start).
  void OpenListFile(const QString& path);

  // The list file the list was opened from or last saved to; empty when
  // there is none, or when opening it left records out (a save there would
  // drop them without a word, so the next save asks where).
  const QString& CurrentFile() const { return FCurrentFile; }
  // The list file last opened or saved, whatever came of it: the one the
  // window opens again at its next start.
  const QString& LastFile() const { return FLastFile; }

  // The list differs, in what a list file keeps (paths, numbers, order),
  // from what was last saved or opened; an empty list at start is saved.
  bool ListChanged() const;

 private:
  TFileDialogRequest ListDialog(TFileDialogKind kind) const;
  std::vector<download::TPlsRecord> Records() const;
  // Writes the rows to `path`; false, after saying which rows cannot be
  // stored and why, when one cannot (nothing is written then).
  bool SaveTo(const QString& path);

  TFrmMainUi& FUi;
  TDialogs& FDialogs;
  TPictureList& FPictures;
  const TState& FState;
  std::function<void(TState)> FSetState;
  std::vector<download::TPlsRecord> FSaved;
  QString FCurrentFile;
  QString FLastFile;
};

}  // namespace lcdpic::window
