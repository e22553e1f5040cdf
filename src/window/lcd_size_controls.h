// The resolution box 液晶分辨率 and what choosing in it does. The board
// echoes the resolution's code, so a link test passed at another resolution
// no longer holds; pictures checked against the old panel are unticked and
// marked, and the run does not send them. A slip is forgiven: going back to
// the size the rows were checked against ticks them again, Ctrl+Z goes back
// to it, and the status bar names the size now chosen.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>

#include "protocol/lcd_size.h"
#include "window/row_id.h"
#include "window/state_flags.h"

namespace lcdpic::window {

struct TFrmMainUi;
class TPictureList;
class TWindowModel;

class TLcdSizeControls {
 public:
  TLcdSizeControls(TFrmMainUi& ui, TWindowModel& model, TPictureList& pictures, const TState& state,
                   std::function<void(TState)> setState);

  // The operator chose an item in the box, or the settings restored one:
  // the model takes the item's panel.
  void CbbLcdSizeChange();

  // The panel the rows were last checked against; none before the first.
  const std::optional<protocol::TLcdSize>& CheckedAgainst() const { return FCheckedAgainst; }
  // Chooses `panel` in the box and the model again and checks the rows
  // against it, as the operator's choice would, keeping nothing for
  // undoing; returns what the status bar says.
  QString GoBackTo(const protocol::TLcdSize& panel);

 private:
  // Checks the rows against the panel chosen now; returns what the status
  // bar says. `undoable`: the ticks it takes can be given back by Ctrl+Z.
  QString Follow(bool undoable);
  // Ticks the rows a change took the ticks of that fit the panel chosen
  // now; returns how many.
  int TickAgainWhatFits();

  TFrmMainUi& FUi;
  TWindowModel& FModel;
  TPictureList& FPictures;
  const TState& FState;
  std::function<void(TState)> FSetState;
  std::optional<protocol::TLcdSize> FCheckedAgainst;
  // Rows whose tick a change of size took, until they are ticked again.
  std::set<TRowId> FUntickedBySize;
};

}  // namespace lcdpic::window
