// The enabling table: which actions and controls the operator can reach for a
// given state word. A pure function, so the whole table can be checked without
// a window; RefreshControls applies its result to the widgets.
#pragma once

#include "window/state_flags.h"

namespace lcdpic::window {

struct TControlEnabling {
  bool ActFileAdd = false;
  bool ActComClose = false;
  bool ActComOpen = false;
  bool ActFileDel = false;
  bool ActRowDel = false;
  bool ActFileClear = false;
  bool ActUndo = false;
  bool ActSelAll = false;
  bool ActUnSelAll = false;
  bool ActOpenList = false;
  bool ActSaveList = false;
  bool ActSaveListAs = false;  // as ActSaveList
  bool ActSendFile = false;
  bool ActFileUp = false;
  bool ActFileDown = false;
  bool ActComTest = false;
  bool ChkWaitBack = false;
  bool StatusConnected = false;   // PanStatus: glyph 0 and "已连接串口", else glyph 1 and "未连接串口"
  bool SendButtonStops = false;   // BtnSend carries ActSendStop instead of ActSendFile
  bool CbbComPort = false;        // LabPort follows it
  bool CbbLcdSize = false;        // LabLcdSize follows it
  bool CbbBaudRate = false;       // LabBaudRate follows it
};

// Reads the low byte and sfUndoKept; sfLinkTested changes nothing.
TControlEnabling DeriveEnabling(TState state);

// ActSendStop is outside the table: it has its own rule, enabled exactly while
// a download run is in progress.
bool SendStopEnabled(TState state);

}  // namespace lcdpic::window
