// Saving the picture list to a ".pls" list file and rebuilding it from one:
// each row's full path and picture number, in list order. Opening loads
// every listed file again through the list's own add routine, so each is
// checked for repetition and against the resolution chosen now.
#pragma once

#include "window/dialogs.h"
#include "window/state_flags.h"

#include <functional>
#include <vector>

#include "download/list_file.h"

namespace lcdpic::window {

struct TFrmMainUi;
class TPictureList;
class TRunGuard;

// The list dialogs' only filter entry.
TFileFilter ListFileFilter();

class TListFileActions {
 public:
  // While `run` is active no list is opened: the run walks the rows.
  TListFileActions(TFrmMainUi& ui, TDialogs& dialogs, TPictureList& pictures, const TState& state,
                   std::function<void(TState)> setState, const TRunGuard& run);

  void ActSaveListExecute();
  void ActOpenListExecute();

  // The list differs, in what a list file keeps (paths, numbers, order),
  // from what was last saved or opened; an empty list at start is saved.
  bool ListChanged() const;

 private:
  TFileDialogRequest ListDialog(TFileDialogKind kind) const;
  std::vector<download::TPlsRecord> Records() const;

  TFrmMainUi& FUi;
  TDialogs& FDialogs;
  TPictureList& FPictures;
  const TState& FState;
  std::function<void(TState)> FSetState;
  const TRunGuard& FRun;
  std::vector<download::TPlsRecord> FSaved;
};

}  // namespace lcdpic::window
