// The controls of the main window, built from the window's layout. Every
// control, action, group box, menu, image list and status pane carries its
// name as its Qt object name, so code and tests can find it by name.
#pragma once

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMainWindow;
class QString;
class QMenu;
class QSpinBox;
class QSplitter;
class QWidget;

namespace lcdpic::window {

class TActionButton;
class TFileListWidget;
class TImageBox;
class TImageList;

struct TFrmMainUi {
  TImageList* ImgStatus = nullptr;
  TImageList* ImgActList = nullptr;

  QActionGroup* ActList = nullptr;
  QAction* ActFileAdd = nullptr;
  QAction* ActFileDel = nullptr;
  QAction* ActRowDel = nullptr;  // the Delete key, in the list only
  QAction* ActFileClear = nullptr;
  QAction* ActUndo = nullptr;
  QAction* ActSelAll = nullptr;
  QAction* ActUnSelAll = nullptr;
  QAction* ActFileUp = nullptr;
  QAction* ActFileDown = nullptr;
  QAction* ActOpenList = nullptr;
  QAction* ActSaveList = nullptr;
  QAction* ActSaveListAs = nullptr;
  QAction* ActComOpen = nullptr;
  QAction* ActComClose = nullptr;
  QAction* ActComTest = nullptr;
  QAction* ActSendFile = nullptr;
  QAction* ActSendStop = nullptr;

  TFileListWidget* LstFiles = nullptr;
  QMenu* PmFileOper = nullptr;
  QSplitter* Splitter = nullptr;
  QWidget* PanRight = nullptr;

  QGroupBox* GrpSettings = nullptr;
  QLabel* LabPort = nullptr;
  QComboBox* CbbComPort = nullptr;  // a TPortComboBox
  QLabel* LabBaudRate = nullptr;
  QComboBox* CbbBaudRate = nullptr;
  QLabel* LabLcdSize = nullptr;
  QComboBox* CbbLcdSize = nullptr;  // a TDeliberateComboBox
  TActionButton* BtnComOpen = nullptr;
  TActionButton* BtnComTest = nullptr;
  QCheckBox* ChkWaitBack = nullptr;
  QLabel* LabSendDelay = nullptr;
  QSpinBox* SpeSendDelay = nullptr;
  QLabel* LabPacketSize = nullptr;
  QSpinBox* SpePacketSize = nullptr;

  QGroupBox* GrpPreview = nullptr;
  TImageBox* ImgPreview = nullptr;

  QGroupBox* GrpOperations = nullptr;
  TActionButton* BtnFileAdd = nullptr;
  TActionButton* BtnFileClear = nullptr;
  TActionButton* BtnFileDel = nullptr;
  TActionButton* BtnOpenList = nullptr;
  TActionButton* BtnSaveList = nullptr;
  TActionButton* BtnSend = nullptr;

  QWidget* PanStatus = nullptr;
  QLabel* PanStatusGlyph = nullptr;
  QLabel* PanStatusText = nullptr;
  QLabel* PanInfo = nullptr;
  QLabel* PanVersion = nullptr;
};

// The right-hand panel's width (settings, operations, the preview); the
// list takes what the window has beyond it.
inline constexpr int kRightPanelWidth = 288;

// What the status bar's middle pane says while nothing needs saying.
QString InfoPaneText();

// Builds every control into the window with its caption and default; wires
// nothing to handlers.
void BuildFrmMain(QMainWindow& window, TFrmMainUi& ui);

}  // namespace lcdpic::window
