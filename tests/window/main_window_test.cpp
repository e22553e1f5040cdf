// The main window as built and started: its controls by name, captions and
// defaults, glyphs, popup menu, font, start-up state, the error guard around
// handlers, the serial layer's message boxes, and the notices of the port
// reaching the window's thread.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTranslator>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "board_port.h"
#include "window_fixture.h"
#include "scripted_dialogs.h"
#include "serial/comm_device.h"
#include "window/action_button.h"
#include "window/file_list_widget.h"
#include "window/image_box.h"
#include "window/image_list.h"
#include "window/main_window.h"
#include "window/port_combo_box.h"
#include "window/toolkit_language.h"
#include "window/window_font.h"

namespace lcdpic::window {
namespace {

using testing::TBoardPort;
using testing::TScriptedDialogs;

// Each test builds its own TFrmMain on these scripted dialogs, so message boxes and file dialogs
// are recorded and answered from queues instead of shown.
class MainWindow : public ::testing::Test {
 protected:
  TScriptedDialogs dialogs;
};

TEST_F(MainWindow, ActionsHaveTheirCaptionsAndGlyphs) {
  struct TExpected {
    const char* Name;
    const char* Caption;
    int Glyph;  // index in ImgActList, -1 for none
  };
  const TExpected expected[] = {
      {"ActFileAdd", "添加图片", 0},    {"ActFileDel", "剔除选中图片", -1},
      {"ActFileClear", "清空图片", -1}, {"ActSelAll", "全部选中", -1},
      {"ActUnSelAll", "全不选中", -1},  {"ActFileUp", "文件上移", -1},
      {"ActFileDown", "文件下移", -1},  {"ActOpenList", "打开列表", 2},
      {"ActSaveList", "保存列表", 3},   {"ActSaveListAs", "列表另存为", 3},
      {"ActComOpen", "打开端口", 5},
      {"ActComClose", "关闭端口", 4},   {"ActComTest", "通信测试", -1},
      {"ActSendFile", "发送文件", -1},  {"ActSendStop", "停止发送", -1},
      {"ActUndo", "撤销", -1},         {"ActRowDel", "删除所选行", -1},
  };
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const auto* actList = window.findChild<QActionGroup*>(QStringLiteral("ActList"));
  ASSERT_NE(actList, nullptr);
  // The group holds exactly these 17 actions, so an action added to it without a row here fails
  // the count.
  EXPECT_EQ(actList->actions().size(), std::size(expected));
  const TImageList* glyphs = window.Ui().ImgActList;
  for (const TExpected& e : expected) {
    SCOPED_TRACE(e.Name);
    const auto* action = window.findChild<QAction*>(QString::fromLatin1(e.Name));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionGroup(), actList);
    EXPECT_EQ(action->text(), QString::fromUtf8(e.Caption));
    // A Glyph of -1 means the action must carry no icon at all.
    if (e.Glyph < 0) {
      EXPECT_TRUE(action->icon().isNull());
    } else {
      ASSERT_FALSE(action->icon().isNull());
      // The icon's 16 x 16 pixmap must match the image list entry pixel for pixel. ActSaveList and
      // ActSaveListAs share entry 3.
      EXPECT_EQ(action->icon().pixmap(16, 16).toImage(), glyphs->Image(e.Glyph).toImage());
    }
  }
}

// Counts the pixels of one hue family, to tell the glyphs apart by what they
// show rather than by how they are stored.
int CountPixels(const QImage& image, bool (*isHue)(const QColor&)) {
  // Only pixels more than half opaque are counted, so the faint edges of antialiased shapes do not
  // count as a hue.
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() > 128 && isHue(c)) ++count;
    }
  }
  return count;
}

// Green needs a green channel above 120 and at least 50 above both other channels. For example,
// (40, 180, 60) counts, while (130, 170, 100) does not, since 170 is not above 130 + 50.
bool IsGreen(const QColor& c) { return c.green() > 120 && c.green() > c.red() + 50 && c.green() > c.blue() + 50; }
// Red uses stricter margins than green. For example, (200, 90, 90) counts, since 200 is above 90 +
// 80 = 170.
bool IsRed(const QColor& c) { return c.red() > 150 && c.red() > c.green() + 80 && c.red() > c.blue() + 80; }

TEST_F(MainWindow, ImageListsHoldTheGlyphsInTheirIndexOrder) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TImageList* status = window.findChild<TImageList*>(QStringLiteral("ImgStatus"));
  const TImageList* actions = window.findChild<TImageList*>(QStringLiteral("ImgActList"));
  ASSERT_NE(status, nullptr);
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(status->Count(), 2);
  ASSERT_EQ(actions->Count(), 6);
  // Both status glyphs are 16 x 16, the size the action icons are compared at above.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(status->Image(i).size(), QSize(16, 16));

  const QImage connected = status->Image(0).toImage();
  const QImage disconnected = status->Image(1).toImage();
  EXPECT_GT(CountPixels(connected, IsGreen), 5) << "connected: a green tick";
  EXPECT_EQ(CountPixels(connected, IsRed), 0);
  EXPECT_GT(CountPixels(disconnected, IsRed), 5) << "not connected: a red prohibition sign";
  EXPECT_EQ(CountPixels(disconnected, IsGreen), 0);

  EXPECT_GT(CountPixels(actions->Image(0).toImage(), IsGreen), 40) << "a green plus";
  EXPECT_GT(CountPixels(actions->Image(2).toImage(), IsGreen), 3) << "a folder with a green arrow";
  // Action glyphs 4 and 5 are the very images of status glyphs 0 and 1. ActComClose thus shows the
  // connected tick, and ActComOpen shows the prohibition sign.
  EXPECT_EQ(actions->Image(4).toImage(), connected);
  EXPECT_EQ(actions->Image(5).toImage(), disconnected);
  // An index past the two status glyphs gives a null pixmap rather than an error.
  EXPECT_TRUE(status->Image(2).isNull());
}

TEST_F(MainWindow, ControlsHaveTheirCaptionsAndDefaults) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  struct TCaption {
    const char* Name;
    const char* Text;
  };
  const TCaption captions[] = {
      {"LabPort", "端   口 号："},      {"LabBaudRate", "波  特  率："},
      {"LabLcdSize", "液晶分辨率："},    {"LabSendDelay", "发送延时(ms)："},
      {"LabPacketSize", "发送包大小(B)："}, {"ChkWaitBack", "上传时需要校验数据包"},
      {"GrpSettings", "参数设置"},         {"GrpPreview", "图像预览"},
      {"GrpOperations", "系统操作"},
  };
  for (const TCaption& c : captions) {
    SCOPED_TRACE(c.Name);
    const QObject* object = window.findChild<QObject*>(QString::fromLatin1(c.Name));
    ASSERT_NE(object, nullptr);
    QString text;
    // The caption is read from whichever of the three casts succeeds. An object of any other kind
    // leaves the text empty and fails the check.
    if (auto* label = qobject_cast<const QLabel*>(object)) text = label->text();
    if (auto* box = qobject_cast<const QCheckBox*>(object)) text = box->text();
    if (auto* group = qobject_cast<const QGroupBox*>(object)) text = group->title();
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
  }

  struct TButton {
    const char* Name;
    const char* Action;
    const char* Group;
  };
  const TButton buttons[] = {
      {"BtnComOpen", "ActComOpen", "GrpSettings"}, {"BtnComTest", "ActComTest", "GrpSettings"},
      {"BtnFileAdd", "ActFileAdd", "GrpOperations"},   {"BtnFileClear", "ActFileClear", "GrpOperations"},
      {"BtnFileDel", "ActFileDel", "GrpOperations"},   {"BtnOpenList", "ActOpenList", "GrpOperations"},
      {"BtnSaveList", "ActSaveList", "GrpOperations"}, {"BtnSend", "ActSendFile", "GrpOperations"},
  };
  for (const TButton& b : buttons) {
    SCOPED_TRACE(b.Name);
    const auto* button = window.findChild<TActionButton*>(QString::fromLatin1(b.Name));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->Action(), nullptr);
    EXPECT_EQ(button->Action()->objectName(), QString::fromLatin1(b.Action));
    // The button's parent must be its group box, which places it in the right panel section.
    EXPECT_EQ(button->parent()->objectName(), QString::fromLatin1(b.Group));
  }
  EXPECT_TRUE(ui.BtnSend->font().bold());
  EXPECT_EQ(ui.BtnSend->font().pixelSize(), 14);

  const QStringList rates{"115200", "128000", "256000", "512000", "921600"};
  ASSERT_EQ(ui.CbbBaudRate->count(), rates.size());
  for (int i = 0; i < rates.size(); ++i) EXPECT_EQ(ui.CbbBaudRate->itemText(i), rates[i]);
  // The default rate is 128000, the second of the five items.
  EXPECT_EQ(ui.CbbBaudRate->currentText(), QStringLiteral("128000"));

  const QStringList sizes{"320 X 240", "480 X 272", "640 X 480", "800 X 480", "800 X 600"};
  ASSERT_EQ(ui.CbbLcdSize->count(), sizes.size());
  for (int i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(ui.CbbLcdSize->itemText(i), sizes[i]);
    // Each item's data is its index plus one as a string, so the five sizes are numbered 1 to 5.
    EXPECT_EQ(ui.CbbLcdSize->itemData(i).toString(), QString::number(i + 1));
  }
  // At start no resolution is chosen, which keeps adding pictures disabled until the operator
  // picks one.
  EXPECT_EQ(ui.CbbLcdSize->currentIndex(), -1);
  EXPECT_TRUE(ui.CbbLcdSize->currentText().isEmpty());
  for (const QComboBox* combo : {ui.CbbComPort, ui.CbbBaudRate, ui.CbbLcdSize}) {
    EXPECT_FALSE(combo->isEditable()) << combo->objectName().toStdString();
  }
  EXPECT_TRUE(ui.ChkWaitBack->isChecked());

  EXPECT_EQ(ui.SpeSendDelay->minimum(), 5);
  EXPECT_EQ(ui.SpeSendDelay->maximum(), 1000);
  EXPECT_EQ(ui.SpeSendDelay->value(), 10);
  EXPECT_EQ(ui.SpePacketSize->minimum(), 8);
  EXPECT_EQ(ui.SpePacketSize->maximum(), 1024);
  EXPECT_EQ(ui.SpePacketSize->singleStep(), 32);
  EXPECT_EQ(ui.SpePacketSize->value(), 1024);

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // These controls exist with their ranges and defaults but stay hidden once the window is shown.
  for (const QWidget* hidden : std::initializer_list<const QWidget*>{ui.SpeSendDelay, ui.SpePacketSize, ui.LabSendDelay, ui.LabPacketSize}) {
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString() << " is never shown";
  }
  EXPECT_TRUE(ui.CbbLcdSize->isVisible());
}

TEST_F(MainWindow, LayoutPlacesListPanelAndStatusBar) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  EXPECT_EQ(window.size(), QSize(936, 596));
  EXPECT_EQ(window.centralWidget(), ui.Splitter);
  EXPECT_EQ(ui.Splitter->handleWidth(), 8);
  EXPECT_EQ(ui.Splitter->widget(0), ui.LstFiles);
  EXPECT_EQ(ui.Splitter->widget(1), ui.PanRight);

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Pixel sizes are checked only after the window is exposed, because layouts settle their
  // geometry when shown.
  EXPECT_EQ(ui.PanRight->width(), 288);
  EXPECT_EQ(ui.GrpSettings->height(), 145);
  EXPECT_EQ(ui.GrpOperations->height(), 192);
  EXPECT_LT(ui.GrpSettings->y(), ui.GrpPreview->y());
  EXPECT_LT(ui.GrpPreview->y(), ui.GrpOperations->y());
  EXPECT_EQ(ui.ImgPreview->parent(), ui.GrpPreview);
  EXPECT_EQ(window.statusBar()->height(), 24);
  EXPECT_EQ(ui.PanStatus->width(), 95);
  EXPECT_LT(ui.PanStatus->x(), ui.PanInfo->x());
  EXPECT_LT(ui.PanInfo->x(), ui.PanVersion->x());
  EXPECT_EQ(ui.PanVersion->width(), 160);
  EXPECT_FALSE(ui.PanInfo->text().isEmpty());
  EXPECT_FALSE(ui.PanVersion->text().isEmpty());
}

TEST_F(MainWindow, PopupMenuListsTheListActionsInOrder) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const auto* menu = window.findChild<QMenu*>(QStringLiteral("PmFileOper"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(window.Ui().LstFiles->PopupMenu(), menu);
  QStringList items;
  for (const QAction* action : menu->actions()) {
    items << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  }
  EXPECT_EQ(items, (QStringList{"ActOpenList", "ActSaveList", "ActSaveListAs", "-", "ActFileAdd", "ActFileClear",
                                "ActFileDel", "ActRowDel", "-", "ActSelAll", "ActUnSelAll", "ActFileUp",
                                "ActFileDown", "-", "ActUndo"}));
}

TEST_F(MainWindow, StartsWithListEmptyPortClosedAndNothingToAddYet) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  // At start only sfListEmpty is set, and no port is open.
  EXPECT_EQ(window.State(), sfListEmpty);
  EXPECT_TRUE(ui.ActComOpen->isEnabled());
  for (const QWidget* combo : std::initializer_list<const QWidget*>{ui.CbbComPort, ui.CbbBaudRate, ui.CbbLcdSize}) {
    EXPECT_TRUE(combo->isEnabled());
  }
  for (const QAction* action : {ui.ActFileAdd, ui.ActOpenList, ui.ActComTest, ui.ActComClose,
                                ui.ActSendFile, ui.ActFileDel, ui.ActFileClear, ui.ActSelAll,
                                ui.ActUnSelAll, ui.ActFileUp, ui.ActFileDown, ui.ActSaveList, ui.ActSaveListAs,
                                ui.ActSendStop, ui.ActUndo}) {
    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
  }
  EXPECT_EQ(ui.PanStatusText->text(), QStringLiteral("未连接串口"));
  EXPECT_EQ(ui.BtnSend->Action(), ui.ActSendFile);
  EXPECT_EQ(ui.BtnComOpen->Action(), ui.ActComOpen);
  EXPECT_EQ(ui.CbbComPort->count(), 0) << "no port is registered in this test";

  // The port controls report the combo box defaults: 128000 baud and a 10 ms delay.
  EXPECT_EQ(window.PortControls().BaudRate(), 128000);
  EXPECT_EQ(window.PortControls().SendDelay(), 10);
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_TRUE(window.PortControls().PortName().empty());
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(MainWindow, ChoosingAResolutionOpensAddingOnceAndForAll) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  ui.CbbLcdSize->setFocus();
  // The operator drops the list down and picks "320 X 240", its first item.
  QTest::keyClick(ui.CbbLcdSize, Qt::Key_Down);
  // Return in the open drop-down commits the highlighted item, which emits activated as an
  // operator's choice does.
  QTest::keyClick(ui.CbbLcdSize->view(), Qt::Key_Return);
  EXPECT_EQ(ui.CbbLcdSize->currentText(), QStringLiteral("320 X 240"));
  EXPECT_TRUE(window.State() & sfLcdSizeSet);
  EXPECT_TRUE(ui.ActFileAdd->isEnabled());
  EXPECT_TRUE(ui.ActOpenList->isEnabled());

  // A second choice changes only the text. sfLcdSizeSet, once set, stays, and adding stays
  // enabled.
  const TState before = window.State();
  QTest::keyClick(ui.CbbLcdSize, Qt::Key_Down);
  QTest::keyClick(ui.CbbLcdSize->view(), Qt::Key_Down);
  QTest::keyClick(ui.CbbLcdSize->view(), Qt::Key_Return);
  EXPECT_EQ(ui.CbbLcdSize->currentText(), QStringLiteral("480 X 272"));
  EXPECT_EQ(window.State(), before);
  EXPECT_TRUE(ui.ActFileAdd->isEnabled());
}

TEST_F(MainWindow, WithExactlyOnePortItIsChosenButNotOpened) {
  // The board port exists before the window is built, so the window's first reading of ports finds
  // exactly this one.
  TBoardPort board("only");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  ASSERT_EQ(ui.CbbComPort->count(), 1);
  EXPECT_EQ(ui.CbbComPort->currentText(), board.QPath());
  // The narrow box shows the end of the path, which names the port.
  const QString shown = static_cast<const TPortComboBox*>(ui.CbbComPort)->ShownText();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/only"))) << shown.toStdString();
  EXPECT_LT(shown.size(), board.QPath().size());
  EXPECT_FALSE(window.State() & sfPortOpen);
  EXPECT_EQ(ui.BtnComOpen->Action(), ui.ActComOpen);
}

TEST_F(MainWindow, WithTwoPortsNoneIsChosenAndLaterPortsAppearWhenTheListDropsDown) {
  TBoardPort first("first");
  // The second port is held by a unique_ptr so it can be removed halfway through the test.
  auto second = std::make_unique<TBoardPort>("second");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  ASSERT_EQ(ui.CbbComPort->count(), 2);
  EXPECT_EQ(ui.CbbComPort->currentIndex(), -1);
  EXPECT_TRUE(ui.CbbComPort->currentText().isEmpty());

  // An emulator started after the window shows once the operator opens the
  // list; the port chosen meanwhile stays chosen.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ui.CbbComPort->setCurrentIndex(ui.CbbComPort->findText(first.QPath()));
  TBoardPort late("late");
  // Creating a port does not change the list. It is read again only when the popup is shown.
  EXPECT_EQ(ui.CbbComPort->count(), 2) << "nothing reads the list behind the operator's back";
  ui.CbbComPort->showPopup();
  QStringList listed;
  for (int i = 0; i < ui.CbbComPort->count(); ++i) listed << ui.CbbComPort->itemText(i);
  // The listing is in path order, so the late port sorts between first and second.
  EXPECT_EQ(listed, (QStringList{first.QPath(), late.QPath(), second->QPath()}));
  EXPECT_EQ(ui.CbbComPort->currentText(), first.QPath());
  ui.CbbComPort->hidePopup();

  // A port that went away leaves the list; the chosen one is still chosen.
  second.reset();
  ui.CbbComPort->showPopup();
  EXPECT_EQ(ui.CbbComPort->count(), 2);
  // MatchEndsWith finds any item whose path ends in the removed port's name; -1 means none is
  // left.
  EXPECT_EQ(ui.CbbComPort->findText(QStringLiteral("second"), Qt::MatchEndsWith), -1);
  EXPECT_EQ(ui.CbbComPort->currentText(), first.QPath());
  ui.CbbComPort->hidePopup();
  EXPECT_FALSE(window.State() & sfPortOpen) << "reading the list opens nothing";
}

// Device paths are long: the drop-down shows them whole, and the box itself
// grows when the operator widens the right-hand panel.
TEST_F(MainWindow, PortPathsShowWholeInTheListAndInAWidenedBox) {
  TBoardPort board("a-board-with-a-long-name");
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The full path's width is measured in the popup's own font. The open popup must be wider than
  // that.
  const int pathWidth = ui.CbbComPort->view()->fontMetrics().horizontalAdvance(board.QPath());
  ui.CbbComPort->showPopup();
  EXPECT_GT(ui.CbbComPort->view()->width(), pathWidth);
  ui.CbbComPort->hidePopup();

  // The buttons that gave up room for it still show their captions whole.
  for (const QWidget* button : {static_cast<QWidget*>(ui.BtnComOpen), static_cast<QWidget*>(ui.BtnComTest)}) {
    EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
  }
  // A device path of the usual length fits the box at its design width.
  auto* combo = static_cast<TPortComboBox*>(ui.CbbComPort);
  // A second item with a short path is added at index 1 to show an ordinary path fits unshortened.
  combo->addItem(QStringLiteral("/dev/ttyUSB0"));
  combo->setCurrentIndex(1);
  EXPECT_EQ(combo->ShownText(), QStringLiteral("/dev/ttyUSB0"));
  combo->setCurrentIndex(0);
  ASSERT_NE(combo->ShownText(), board.QPath()) << "the design width cuts so long a path";
  const int narrow = ui.CbbComPort->width();
  const int buttonLeft = ui.BtnComOpen->x();
  window.resize(1400, window.height());
  // The window is widened to 1400 and the splitter gives the right panel 800 minus the handle. The
  // box then grows by the room the panel gained.
  ui.Splitter->setSizes({600, 800 - ui.Splitter->handleWidth()});
  // Events are processed so the resize and the splitter change reach the layouts before the widths
  // are read.
  QCoreApplication::processEvents();
  EXPECT_GT(ui.CbbComPort->width(), narrow);
  EXPECT_EQ(ui.BtnComOpen->x() - buttonLeft, ui.CbbComPort->width() - narrow)
      << "the button moves aside by what the box gained";
  EXPECT_EQ(combo->ShownText(), board.QPath());
}

TEST_F(MainWindow, UsesATwelvePixelFontThatCoversChinese) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const QFont font = window.font();
  EXPECT_EQ(font.pixelSize(), 12);
  const QString family = QFontInfo(font).family();
  // A family that lists SimplifiedChinese among its writing systems can draw the captions.
  EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
      << family.toStdString() << " cannot show the Chinese captions (is fonts-noto-cjk installed?)";
}

TEST(ToolkitChinese, FileDialogsAndStandardButtonsSpeakChinese) {
  // A null return means the toolkit's Chinese translation was not found.
  QTranslator* chinese = InstallToolkitChinese(*QCoreApplication::instance());
  ASSERT_NE(chinese, nullptr) << "the toolkit's Chinese translation is installed by the set-up script";
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  QFileDialog dialog;
  // The dialog is kept non-native so that its own QLabel children exist and can be looked up.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const QLabel* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  const QString lookInText = lookIn ? lookIn->text() : QString();
  const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
  // The translator is removed and deleted before the checks, so later tests in this process run
  // without it.
  QCoreApplication::removeTranslator(chinese);
  delete chinese;
  EXPECT_EQ(cancel.toStdString(), "取消");
  EXPECT_FALSE(lookInText.isEmpty());
  EXPECT_FALSE(lookInText.contains(QStringLiteral("Look"))) << lookInText.toStdString();
}

TEST(WindowFont, PrefersTheSongTypefaceThenAnInstalledCjkFamily) {
  struct TCase {
    const char* Name;
    QStringList Installed;
    QStringList Chinese;
    QString Expected;
  };
  // Each case gives the installed families and those covering Chinese. The Song face wins under
  // either name, then Noto Sans CJK SC, then any other Chinese family.
  const TCase cases[] = {
      {"SongInstalled", {"DejaVu Sans", "Noto Sans CJK SC", "宋体"}, {"Noto Sans CJK SC", "宋体"}, "宋体"},
      {"SongUnderLatinName", {"SimSun", "Noto Sans CJK SC"}, {"SimSun", "Noto Sans CJK SC"}, "SimSun"},
      {"NotoAsInstalledBySetUp", {"DejaVu Sans", "Noto Sans CJK SC", "Noto Serif CJK SC"},
       {"Noto Serif CJK SC", "Noto Sans CJK SC"}, "Noto Sans CJK SC"},
      {"AnyOtherChineseFamily", {"DejaVu Sans", "AR PL UMing CN"}, {"AR PL UMing CN"}, "AR PL UMing CN"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QFont font = ChooseWindowFont(c.Installed, c.Chinese);
    EXPECT_EQ(font.family(), c.Expected);
    EXPECT_EQ(font.pixelSize(), 12);
  }
  // With no Chinese family, the toolkit's default family stays and only the 12-pixel size is
  // applied.
  const QFont fallback = ChooseWindowFont({"DejaVu Sans"}, {});
  EXPECT_EQ(fallback.family(), QFont().family()) << "without any CJK font Qt's default stays";
  EXPECT_EQ(fallback.pixelSize(), 12);
}

TEST_F(MainWindow, AnErrorInAHandlerIsShownAndTheWindowStaysUsable) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  // RunHandler catches the exception and shows its text unchanged in an error box with an OK
  // button.
  window.RunHandler([&] {
    window.SetState(window.State() | sfLcdSizeSet);
    throw std::runtime_error("Cannot open file \"/nope.bmp\". No such file or directory");
  });
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("Cannot open file \"/nope.bmp\". No such file or directory"));
  EXPECT_EQ(dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(dialogs.Messages[0].Buttons, TMsgButtons::Ok);
  EXPECT_TRUE(window.State() & sfLcdSizeSet) << "what the handler set before the error stays";

  // The same guard sits on the controls: the window goes on working.
  window.Ui().ActComOpen->trigger();
  Settle(window);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[1].Text, QStringLiteral("请选择端口号!"));
}

TEST_F(MainWindow, ClosingTheWindowClosesItsPort) {
  TBoardPort board("closing");
  {
    TFrmMain window(&dialogs, testing::VirtualPortsOnly());
    // Index 0 is the only port listed, the board created above.
    window.Ui().CbbComPort->setCurrentIndex(0);
    window.Ui().ActComOpen->trigger();
    Settle(window);
    ASSERT_TRUE(window.State() & sfPortOpen);
    // A descriptor open on the board's path shows the port is really open, not only flagged as
    // open.
    ASSERT_GT(testing::OpenDescriptors(board.Path()), 0);
  }
  // The window is destroyed at the closing brace, and with it every descriptor on the port.
  EXPECT_EQ(testing::OpenDescriptors(board.Path()), 0) << "the port is closed with the window";
}


// What a screen reader announces for a control. On this platform a combo
// box announces its current item as its name and its label beside it, so
// its name here is the one the window gives it.
QString SpokenName(QWidget* widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
  // A widget without an accessible interface has no spoken name, so an empty result fails the
  // checks below.
  if (face == nullptr) return {};
  // For combo boxes the name the window set is used instead of the interface's, because the
  // interface reports the current item.
  if (qobject_cast<QComboBox*>(widget) != nullptr) return widget->accessibleName();
  return face->text(QAccessible::Name);
}

TEST_F(MainWindow, EveryControlIsNamedByItsCaptionOrLabel) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  struct TNamed {
    QWidget* Control;
    const char* Name;
  } named[] = {
      {ui.CbbComPort, "端口号"},        {ui.CbbBaudRate, "波特率"},      {ui.CbbLcdSize, "液晶分辨率"},
      {ui.BtnComOpen, "打开端口"},      {ui.BtnComTest, "通信测试"},        {ui.ChkWaitBack, "上传时需要校验数据包"},
      {ui.BtnFileAdd, "添加图片"},         {ui.BtnOpenList, "打开列表"},    {ui.BtnSend, "发送文件"},
      {ui.LstFiles, "图片列表"},     {ui.ImgPreview, "图像预览"},
  };
  for (const TNamed& n : named) {
    EXPECT_EQ(SpokenName(n.Control).toStdString(), n.Name) << n.Control->objectName().toStdString();
  }
  const std::pair<QComboBox*, QLabel*> labelled[] = {
      {ui.CbbComPort, ui.LabPort}, {ui.CbbBaudRate, ui.LabBaudRate}, {ui.CbbLcdSize, ui.LabLcdSize}};
  for (const auto& [combo, label] : labelled) {
    // The Label relation ties each combo box to the QLabel beside it, which is what a screen
    // reader reads as its label.
    const auto relations = QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::Label);
    ASSERT_FALSE(relations.isEmpty()) << combo->objectName().toStdString();
    EXPECT_EQ(relations.front().first->object(), label) << combo->objectName().toStdString();
  }
  for (QWidget* control : window.findChildren<QWidget*>()) {
    // Drop-down lists are the combo boxes' own and named by them.
    if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(&window) || control->window() != &window) {
      continue;
    }
    EXPECT_FALSE(SpokenName(control).isEmpty()) << control->objectName().toStdString() << " "
                                                << control->metaObject()->className();
  }
}

TEST_F(MainWindow, TabReachesEveryEnabledControlInTurn) {
  TFrmMain window(&dialogs, testing::VirtualPortsOnly());
  const TFrmMainUi& ui = window.Ui();
  ui.CbbLcdSize->setCurrentIndex(0);
  // setCurrentIndex does not emit activated, so the signal is sent by hand to run the operator's
  // choice. That enables adding, which brings BtnFileAdd and BtnOpenList into the tab chain.
  emit ui.CbbLcdSize->activated(0);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ui.CbbComPort->setFocus();
  QStringList visited;
  // The walk stops at the first control seen twice, when the chain has looped, or after 20 steps.
  for (int i = 0; i < 20 && QApplication::focusWidget(); ++i) {
    const QString name = QApplication::focusWidget()->objectName();
    if (visited.contains(name)) break;
    visited << name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  const QStringList expected = {"CbbComPort", "CbbBaudRate", "CbbLcdSize", "BtnComOpen", "ChkWaitBack",
                                "BtnFileAdd",    "BtnOpenList", "LstFiles"};
  for (const QString& name : expected) EXPECT_TRUE(visited.contains(name)) << name.toStdString();
  // Equal sizes show Tab reached no control beyond the expected ones.
  EXPECT_EQ(visited.size(), expected.size()) << visited.join(' ').toStdString();
}

}  // namespace
}  // namespace lcdpic::window
