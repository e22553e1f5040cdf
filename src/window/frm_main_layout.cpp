/*
 * Builds the main window's widgets into TFrmMainUi: the actions with their shortcuts, the picture
 * list, the right panel of settings, preview and operation buttons, the list's popup menu, the
 * splitter joining list and panel, and the status bar. BuildFrmMain fixes the order. The actions
 * come first because buttons and menu bind to them, and the list must exist before the popup menu
 * is set on it. Inside the settings and operations groups, widgets sit at fixed design positions.
 * Only TSysSetStretch changes them, and only sideways, when the settings group grows wider than
 * its design width.
 */
#include "window/frm_main_layout.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "download/run_defaults.h"
#include "protocol/lcd_size.h"
#include "window/action_button.h"
#include "window/deliberate_combo_box.h"
#include "window/elided_label.h"
#include "window/file_list_widget.h"
#include "window/image_box.h"
#include "window/image_list.h"
#include "window/port_combo_box.h"
#include "window/window_model.h"

namespace lcdpic::window {

namespace {

// Sizes in pixels; the settings and operations groups keep fixed heights.
constexpr int kSplitterWidth = 8;
constexpr int kSysSetHeight = 145;
constexpr int kOperBtnHeight = 192;
constexpr int kStatusBarHeight = 24;
constexpr int kStatusPaneWidth = 95;
constexpr int kVersionPaneWidth = 160;
constexpr int kSendButtonFontPixels = 14;
// The combo boxes are wider than the window's design (79) so that a device
// path such as "/dev/ttyUSB0" shows whole; the buttons beside them give up
// that room (163 and 113 in the design).
constexpr int kComboWidth = 100;
// The combo boxes start at 80 and are kComboWidth wide, ending at 180, so the buttons begin 4
// pixels to their right and end at 276.
constexpr int kButtonLeft = 184;
constexpr int kButtonWidth = 92;

// Sets the object's name and returns the same pointer, so a widget can be made, named and stored
// in one expression.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// A glyph below 0 gives no icon. With a shortcut, the tooltip adds it in the platform's own
// notation, in full-width brackets, after the caption. Each action joins ActList, whose actions
// BuildActions puts onto the window.
QAction* MakeAction(TFrmMainUi& ui, const char* name, const QString& caption, int glyph = -1,
                    const QKeySequence& shortcut = {}) {
  auto* action = Named(new QAction(caption, ui.ActList), name);
  if (glyph >= 0) action->setIcon(ui.ImgActList->Icon(glyph));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    action->setToolTip(caption + QStringLiteral("（") + shortcut.toString(QKeySequence::NativeText) +
                       QStringLiteral("）"));
  }
  ui.ActList->addAction(action);
  return action;
}

void BuildActions(QMainWindow& window, TFrmMainUi& ui) {
  // The image lists come first, since MakeAction takes its icons from ImgActList.
  ui.ImgStatus = CreateImgStatus(&window);
  ui.ImgActList = CreateImgActList(&window);
  ui.ActList = Named(new QActionGroup(&window), "ActList");
  // With no exclusion policy, checkable actions in the group stay independent of one another.
  ui.ActList->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

  ui.ActFileAdd = MakeAction(ui, "ActFileAdd", QStringLiteral("添加图片"), 0, Qt::Key_Insert);
  ui.ActFileDel = MakeAction(ui, "ActFileDel", QStringLiteral("剔除选中图片"));
  ui.ActRowDel = MakeAction(ui, "ActRowDel", QStringLiteral("删除所选行"), -1, Qt::Key_Delete);
  ui.ActFileClear = MakeAction(ui, "ActFileClear", QStringLiteral("清空图片"));
  ui.ActSelAll = MakeAction(ui, "ActSelAll", QStringLiteral("全部选中"));
  ui.ActUnSelAll = MakeAction(ui, "ActUnSelAll", QStringLiteral("全不选中"));
  ui.ActFileUp = MakeAction(ui, "ActFileUp", QStringLiteral("文件上移"));
  ui.ActFileDown = MakeAction(ui, "ActFileDown", QStringLiteral("文件下移"));
  ui.ActOpenList = MakeAction(ui, "ActOpenList", QStringLiteral("打开列表"), 2, QKeySequence::Open);
  ui.ActSaveList = MakeAction(ui, "ActSaveList", QStringLiteral("保存列表"), 3, QKeySequence::Save);
  // Not QKeySequence::SaveAs, which is empty on Windows.
  ui.ActSaveListAs = MakeAction(ui, "ActSaveListAs", QStringLiteral("列表另存为"), 3,
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ui.ActComOpen = MakeAction(ui, "ActComOpen", QStringLiteral("打开端口"), 5);
  ui.ActComClose = MakeAction(ui, "ActComClose", QStringLiteral("关闭端口"), 4);
  ui.ActComTest = MakeAction(ui, "ActComTest", QStringLiteral("通信测试"));
  ui.ActSendFile = MakeAction(ui, "ActSendFile", QStringLiteral("发送文件"), -1, Qt::Key_F5);
  ui.ActSendStop = MakeAction(ui, "ActSendStop", QStringLiteral("停止发送"), -1, Qt::Key_Escape);
  ui.ActUndo = MakeAction(ui, "ActUndo", QStringLiteral("撤销"), -1, QKeySequence::Undo);
  // The shortcuts work wherever the focus is in the window, but Delete only
  // in the list: in another control it is that control's own key.
  window.addActions(ui.ActList->actions());
  // ActRowDel leaves the window and, in BuildPopupMenu, joins the list with a widget-with-children
  // context, so Delete fires only while the focus is in the list.
  window.removeAction(ui.ActRowDel);
  ui.ActRowDel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void BuildPopupMenu(QMainWindow& window, TFrmMainUi& ui) {
  ui.PmFileOper = Named(new QMenu(&window), "PmFileOper");
  ui.PmFileOper->addAction(ui.ActOpenList);
  ui.PmFileOper->addAction(ui.ActSaveList);
  ui.PmFileOper->addAction(ui.ActSaveListAs);
  ui.PmFileOper->addSeparator();
  ui.PmFileOper->addAction(ui.ActFileAdd);
  ui.PmFileOper->addAction(ui.ActFileClear);
  ui.PmFileOper->addAction(ui.ActFileDel);
  ui.PmFileOper->addAction(ui.ActRowDel);
  ui.PmFileOper->addSeparator();
  ui.PmFileOper->addAction(ui.ActSelAll);
  ui.PmFileOper->addAction(ui.ActUnSelAll);
  ui.PmFileOper->addAction(ui.ActFileUp);
  ui.PmFileOper->addAction(ui.ActFileDown);
  ui.PmFileOper->addSeparator();
  ui.PmFileOper->addAction(ui.ActUndo);
  // The list opens this menu on a right click; the window, as its parent, owns it.
  ui.LstFiles->SetPopupMenu(ui.PmFileOper);
  // Adding the action to the list is what makes its Delete shortcut live there.
  ui.LstFiles->addAction(ui.ActRowDel);
}

QLabel* PlaceLabel(QWidget* group, const char* name, const QString& caption, int left, int top) {
  auto* label = Named(new QLabel(caption, group), name);
  label->move(left, top);
  // The groups have no layout, so each label sizes itself to its caption at its fixed place.
  label->adjustSize();
  return label;
}

// A screen reader names a combo box by its label, without the spacing that
// lines the captions up and without the colon.
QString SpokenCaption(const QString& caption) {
  QString spoken = caption;
  // Whitespace, the full-width colon and the ASCII colon all go, so a caption padded with spaces
  // and ended by a colon reads as its bare words.
  spoken.remove(QRegularExpression(QStringLiteral("[\\s：:]")));
  return spoken;
}

QComboBox* PlaceCombo(QComboBox* combo, QLabel* label, QWidget* group, const char* name, const QRect& geometry) {
  // The combo arrives without a parent and is placed in the group here, so the caller can pass a
  // combo of any derived type.
  Named(combo, name)->setParent(group);
  label->setBuddy(combo);
  combo->setAccessibleName(SpokenCaption(label->text()));
  combo->setEditable(false);
  combo->setGeometry(geometry);
  return combo;
}

TActionButton* PlaceButton(QWidget* group, const char* name, QAction* action, const QRect& geometry) {
  auto* button = Named(new TActionButton(group), name);
  button->SetAction(action);
  button->setGeometry(geometry);
  return button;
}

// The two spin edits fix the send delay and the packet size; they are part
// of the window's definition but never shown to the operator.
QSpinBox* HiddenSpin(QWidget* group, const char* name, int minimum, int maximum, int step,
                     int value) {
  auto* spin = Named(new QSpinBox(group), name);
  spin->setRange(minimum, maximum);
  spin->setSingleStep(step);
  spin->setValue(value);
  spin->setVisible(false);
  return spin;
}

void BuildSysSet(TFrmMainUi& ui) {
  QGroupBox* group = ui.GrpSettings;
  ui.LabPort = PlaceLabel(group, "LabPort", QStringLiteral("端   口 号："), 10, 25);
  ui.CbbComPort = PlaceCombo(new TPortComboBox, ui.LabPort, group, "CbbComPort", {80, 21, kComboWidth, 20});
  ui.LabBaudRate = PlaceLabel(group, "LabBaudRate", QStringLiteral("波  特  率："), 10, 55);
  ui.CbbBaudRate = PlaceCombo(new QComboBox, ui.LabBaudRate, group, "CbbBaudRate", {80, 50, kComboWidth, 20});
  FillBaudRateBox(*ui.CbbBaudRate);
  // Cleared after filling, so no baud rate is chosen until one is picked or set.
  ui.CbbBaudRate->setCurrentIndex(-1);
  ui.LabLcdSize = PlaceLabel(group, "LabLcdSize", QStringLiteral("液晶分辨率："), 10, 85);
  ui.CbbLcdSize =
      PlaceCombo(new TDeliberateComboBox, ui.LabLcdSize, group, "CbbLcdSize", {80, 80, kComboWidth, 20});
  FillLcdSizeBox(*ui.CbbLcdSize);
  // Likewise, no LCD size is chosen at start.
  ui.CbbLcdSize->setCurrentIndex(-1);

  ui.BtnComOpen = PlaceButton(group, "BtnComOpen", ui.ActComOpen, {kButtonLeft, 20, kButtonWidth, 49});
  ui.BtnComTest = PlaceButton(group, "BtnComTest", ui.ActComTest, {kButtonLeft, 80, kButtonWidth, 47});
  ui.ChkWaitBack = Named(new QCheckBox(QStringLiteral("上传时需要校验数据包"), group), "ChkWaitBack");
  ui.ChkWaitBack->setGeometry(7, 110, 154, 21);
  ui.ChkWaitBack->setChecked(true);

  ui.LabSendDelay = PlaceLabel(group, "LabSendDelay", QStringLiteral("发送延时(ms)："), 10, 115);
  // The two hidden labels share their place with each other and with ChkWaitBack; being hidden,
  // they never overlap on screen.
  ui.LabSendDelay->setVisible(false);
  // The hidden spin boxes show the run's own pace (download/run_defaults.h).
  ui.SpeSendDelay = HiddenSpin(group, "SpeSendDelay", 5, 1000, 1, download::kSendDelayMs);
  ui.LabPacketSize = PlaceLabel(group, "LabPacketSize", QStringLiteral("发送包大小(B)："), 10, 115);
  ui.LabPacketSize->setVisible(false);
  // The packet size spin tops out at the run's packet size and starts there, stepping by 32.
  ui.SpePacketSize = HiddenSpin(group, "SpePacketSize", 8, download::kPacketBytes, 32, download::kPacketBytes);
}

// The combo boxes take whatever width the right panel gains over its design
// width, so a long port path shows whole once the operator widens the panel;
// the buttons beside them keep their size and move right.
class TSysSetStretch final : public QObject {
 public:
  // Made after BuildSysSet, so it records the combo widths and button left edges as placed there;
  // the group is its parent and deletes it.
  explicit TSysSetStretch(const TFrmMainUi& ui)
      : QObject(ui.GrpSettings),
        FCombos{ui.CbbComPort, ui.CbbBaudRate, ui.CbbLcdSize},
        FButtons{ui.BtnComOpen, ui.BtnComTest} {
    for (QWidget* combo : FCombos) FComboWidths.push_back(combo->width());
    for (QWidget* button : FButtons) FButtonLefts.push_back(button->x());
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // extra is how much wider the group is than the panel's design width, never negative.
      // Example: 40 pixels wider gives combos 140 wide and buttons at 224.
      const int extra = std::max(0, static_cast<QWidget*>(watched)->width() - kRightPanelWidth);
      for (std::size_t i = 0; i < FCombos.size(); ++i) {
        FCombos[i]->resize(FComboWidths[i] + extra, FCombos[i]->height());
      }
      for (std::size_t i = 0; i < FButtons.size(); ++i) {
        FButtons[i]->move(FButtonLefts[i] + extra, FButtons[i]->y());
      }
    }
    // Returning false lets the group handle the resize itself as well.
    return false;
  }

 private:
  std::vector<QWidget*> FCombos;
  std::vector<QWidget*> FButtons;
  std::vector<int> FComboWidths;
  std::vector<int> FButtonLefts;
};

void BuildOperButtons(TFrmMainUi& ui) {
  QGroupBox* group = ui.GrpOperations;
  ui.BtnFileAdd = PlaceButton(group, "BtnFileAdd", ui.ActFileAdd, {24, 24, 105, 65});
  ui.BtnFileClear = PlaceButton(group, "BtnFileClear", ui.ActFileClear, {144, 24, 127, 25});
  ui.BtnFileDel = PlaceButton(group, "BtnFileDel", ui.ActFileDel, {144, 64, 129, 25});
  ui.BtnOpenList = PlaceButton(group, "BtnOpenList", ui.ActOpenList, {24, 104, 105, 25});
  ui.BtnSaveList = PlaceButton(group, "BtnSaveList", ui.ActSaveList, {144, 104, 129, 25});
  ui.BtnSend = PlaceButton(group, "BtnSend", ui.ActSendFile, {24, 136, 250, 46});
  // Only the send button gets the bold 14-pixel font.
  QFont bold = ui.BtnSend->font();
  bold.setBold(true);
  bold.setPixelSize(kSendButtonFontPixels);
  ui.BtnSend->setFont(bold);
}

void BuildRightPanel(TFrmMainUi& ui) {
  ui.PanRight = Named(new QWidget, "PanRight");
  // At this minimum width extra is 0, so the combos and buttons sit at their design places.
  ui.PanRight->setMinimumWidth(kRightPanelWidth);
  auto* column = new QVBoxLayout(ui.PanRight);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ui.GrpSettings = Named(new QGroupBox(QStringLiteral("参数设置")), "GrpSettings");
  ui.GrpSettings->setFixedHeight(kSysSetHeight);
  BuildSysSet(ui);
  // Installed once BuildSysSet has placed the widgets the filter moves.
  ui.GrpSettings->installEventFilter(new TSysSetStretch(ui));

  ui.GrpPreview = Named(new QGroupBox(QStringLiteral("图像预览")), "GrpPreview");
  auto* previewLayout = new QVBoxLayout(ui.GrpPreview);
  ui.ImgPreview = Named(new TImageBox, "ImgPreview");
  ui.ImgPreview->setAccessibleName(ui.GrpPreview->title());
  previewLayout->addWidget(ui.ImgPreview);

  ui.GrpOperations = Named(new QGroupBox(QStringLiteral("系统操作")), "GrpOperations");
  ui.GrpOperations->setFixedHeight(kOperBtnHeight);
  BuildOperButtons(ui);

  column->addWidget(ui.GrpSettings);
  // Settings and operations keep fixed heights; the preview takes the rest of the panel's height.
  column->addWidget(ui.GrpPreview, 1);
  column->addWidget(ui.GrpOperations);
}

void BuildStatusBar(QMainWindow& window, TFrmMainUi& ui) {
  QStatusBar* bar = window.statusBar();
  bar->setFixedHeight(kStatusBarHeight);
  bar->setSizeGripEnabled(false);

  ui.PanStatus = Named(new QWidget, "PanStatus");
  ui.PanStatus->setFixedWidth(kStatusPaneWidth);
  auto* row = new QHBoxLayout(ui.PanStatus);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(4);
  ui.PanStatusGlyph = Named(new QLabel, "PanStatusGlyph");
  // The glyph label is a square the size of one status image.
  ui.PanStatusGlyph->setFixedSize(ui.ImgStatus->ImageSize(), ui.ImgStatus->ImageSize());
  ui.PanStatusText = Named(new QLabel, "PanStatusText");
  row->addWidget(ui.PanStatusGlyph);
  row->addWidget(ui.PanStatusText, 1);

  ui.PanInfo = Named(new TElidedLabel(InfoPaneText()), "PanInfo");
  // LCDPIC_VERSION must be a string literal, since it is joined to the text at compile time.
  ui.PanVersion = Named(new QLabel(QStringLiteral("lcdpic " LCDPIC_VERSION)), "PanVersion");
  ui.PanVersion->setFixedWidth(kVersionPaneWidth);

  bar->addWidget(ui.PanStatus);
  // The info pane takes all width left between the status pane and the version pane kept at the
  // right.
  bar->addWidget(ui.PanInfo, 1);
  bar->addPermanentWidget(ui.PanVersion);
}

}  // namespace

QString InfoPaneText() { return QStringLiteral("选择液晶分辨率、添加图片，打开端口并通信测试后即可发送"); }

void BuildFrmMain(QMainWindow& window, TFrmMainUi& ui) {
  BuildActions(window, ui);

  // Made before the right panel and the popup menu, which BuildPopupMenu sets on it.
  ui.LstFiles = new TFileListWidget;
  // The list has no caption of its own; the window calls it this in its
  // list-file texts.
  ui.LstFiles->setAccessibleName(QStringLiteral("图片列表"));
  BuildRightPanel(ui);
  BuildPopupMenu(window, ui);

  ui.Splitter = Named(new QSplitter(Qt::Horizontal), "Splitter");
  ui.Splitter->setHandleWidth(kSplitterWidth);
  // Neither side can be dragged shut; the list takes the width the window gains or loses while the
  // panel keeps its own.
  ui.Splitter->setChildrenCollapsible(false);
  ui.Splitter->addWidget(ui.LstFiles);
  ui.Splitter->addWidget(ui.PanRight);
  ui.Splitter->setStretchFactor(0, 1);
  ui.Splitter->setStretchFactor(1, 0);
  window.setCentralWidget(ui.Splitter);

  BuildStatusBar(window, ui);
}

}  // namespace lcdpic::window
