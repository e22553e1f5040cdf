/*
 * Maps a state word to one enabling record: each flag is read into a bool once, and every field is
 * a plain conjunction of those bools, with most of them shut off while sending.
 */
#include "window/action_state.h"

namespace lcdpic::window {

TControlEnabling DeriveEnabling(TState state) {
  const bool sending = state & sfSending;
  const bool portOpen = state & sfPortOpen;
  const bool listEmpty = state & sfListEmpty;
  const bool nodeFocused = state & sfNodeFocused;
  const bool lcdSizeSet = state & sfLcdSizeSet;
  const bool firstFocused = state & sfFirstFocused;
  const bool lastFocused = state & sfLastFocused;
  const bool rowTicked = state & sfRowTicked;
  const bool undoKept = state & sfUndoKept;

  TControlEnabling e;
  e.ActFileAdd = !sending && lcdSizeSet;
  e.ActComClose = !sending && portOpen;
  e.ActComOpen = !sending && !portOpen;
  // Removing works on the ticks, so the ticks enable it, not the focus.
  e.ActFileDel = rowTicked && !sending;
  // The Delete key takes the selected rows; with none it takes nothing.
  e.ActRowDel = !sending && !listEmpty;
  e.ActUndo = undoKept && !sending;
  e.ActFileClear = !sending && !listEmpty;
  e.ActSelAll = !sending && !listEmpty;
  e.ActUnSelAll = !sending && !listEmpty;
  e.ActOpenList = !sending && lcdSizeSet;
  e.ActSaveList = !listEmpty && !sending;
  // Save As copies the result of Save, so the two can never differ.
  e.ActSaveListAs = e.ActSaveList;
  e.ActSendFile = portOpen && !listEmpty && !sending;
  // Example: in a one-row list the focused node is both first and last, so Up and Down are both
  // disabled.
  e.ActFileUp = !sending && nodeFocused && !firstFocused;
  e.ActFileDown = !sending && nodeFocused && !lastFocused;
  e.ActComTest = !sending && portOpen && lcdSizeSet;
  e.ChkWaitBack = !sending;
  e.StatusConnected = portOpen;
  e.SendButtonStops = sending;
  e.CbbComPort = !sending;
  e.CbbLcdSize = !sending;
  // The baud rate depends on the port alone: it stays locked whenever the port is open, sending or
  // not.
  e.CbbBaudRate = !portOpen;
  return e;
}

bool SendStopEnabled(TState state) { return state & sfSending; }

}  // namespace lcdpic::window
