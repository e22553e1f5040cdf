// What operators expect of a desktop tool: files dropped from a file manager
// are added as by 添加图片, in the order dropped; the choices, the last
// folder, the window's geometry and the column widths come back in the next
// run (from the test's private settings); the greyed baud box says why; a
// long status message is cut with the whole text as its tooltip.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include "serial/comm_device.h"
#include "window/elided_label.h"
#include "window_fixture.h"

namespace lcdpic::window {
namespace {

using testing::Describe;
using testing::TBoardPort;

// Adds a drop helper to the window fixture.
class Desktop : public testing::TWindowTest {
 protected:
  // What a file manager's drop delivers, dropped in the list's middle.
  void Drop(const QStringList& paths) {
    // The mime data holds file URLs, as a file manager's drag does.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at = list.viewport()->rect().center();
    // Enter and drop events are sent in the order a real drag delivers them, both at the
    // viewport's centre.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
  }
};

TEST_F(Desktop, DroppedFilesAreAddedInOrderWithTheAddActionsChecks) {
  const QString b = files.Bmp24("b.bmp", 320, 240);
  const QString a = files.Bmp24("a.bmp", 320, 240);
  const QString wide = files.Bmp24("wide.bmp", 480, 272);
  Drop({b, a});
  // Without a resolution chosen the drop adds nothing.
  EXPECT_EQ(list.RowCount(), 0) << "nothing is added before a resolution is chosen";

  ChooseLcdSize(QStringLiteral("320 X 240"));
  dialogs.Answers.push_back(TMsgAnswer::Yes);  // add b a second time
  // wide.bmp is 480 by 272 against a 320 by 240 choice and is refused; the second b raises the
  // repeat question, answered Yes; rows end as b, a, b and one summary names the refused file.
  Drop({b, wide, a, b});
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(Name(0), b);
  EXPECT_EQ(Name(1), a);
  EXPECT_EQ(Name(2), b);
  ASSERT_EQ(dialogs.Messages.size(), 2u) << "the repeat question, then one summary";
  EXPECT_EQ(dialogs.Messages[0].Title, QStringLiteral("确认"));
  EXPECT_TRUE(dialogs.Messages[1].InformativeText.contains(wide + QStringLiteral("：分辨率为480 X 272")))
      << Describe(dialogs.Messages[1]);
}

// The board registers a virtual port so the port list offers it like any other.
TEST_F(Desktop, SettingsComeBackInTheNextRun) {
  TBoardPort board("remember");
  testing::TScriptedDialogs firstDialogs;
  {
    // A window only stores and restores settings after RememberSettings; closing it writes what
    // was chosen.
    TFrmMain first(&firstDialogs, testing::VirtualPortsOnly());
    first.RememberSettings();
    const TFrmMainUi& u = first.Ui();
    const int port = u.cbbComPort->findText(board.QPath());
    ASSERT_GE(port, 0);
    u.cbbComPort->setCurrentIndex(port);
    emit u.cbbComPort->activated(port);
    // Choosing the port opens it, and the baud box is greyed while it is open (see
    // TheGreyedBaudBoxSaysWhy), so the port is closed before the rate is chosen.
    first.PortControls().ActComCloseExecute();
    const int baud = u.cbbBandRate->findText(QStringLiteral("921600"));
    u.cbbBandRate->setCurrentIndex(baud);
    emit u.cbbBandRate->activated(baud);
    const int size = u.cbbLcdSize->findText(QStringLiteral("480 X 272"));
    u.cbbLcdSize->setCurrentIndex(size);
    emit u.cbbLcdSize->activated(size);
    u.chkWaitBack->setChecked(false);
    first.resize(1000, 700);
    u.ctlFileList->setColumnWidth(u.ctlFileList->FindColumn(u"ColFileType"), 99);
    // The current folder is part of what is remembered; changing it away after closing makes the
    // check at the end show the restore.
    QDir::setCurrent(files.Folder());
    ASSERT_TRUE(first.close());
  }
  QDir::setCurrent(QDir::tempPath());

  TFrmMain second(&dialogs, testing::VirtualPortsOnly());
  // Before RememberSettings the new window has restored nothing, not even the resolution.
  EXPECT_EQ(second.Ui().cbbLcdSize->currentIndex(), -1) << "a window driven by a program remembers nothing";
  second.RememberSettings();
  const TFrmMainUi& u = second.Ui();
  EXPECT_EQ(u.cbbComPort->currentText(), board.QPath());
  // The remembered port is selected in the box but the device stays closed.
  EXPECT_NE(second.CommDevice().PortState(), serial::TPortState::Open) << "a remembered port is chosen, not opened";
  EXPECT_EQ(u.cbbBandRate->currentText(), QStringLiteral("921600"));
  EXPECT_EQ(second.CommDevice().BaudRate(), 921600);
  EXPECT_EQ(u.cbbLcdSize->currentText(), QStringLiteral("480 X 272"));
  EXPECT_TRUE(second.State() & sfLcdSizeSet);
  EXPECT_TRUE(u.ActFileAdd->isEnabled());
  EXPECT_FALSE(u.chkWaitBack->isChecked());
  EXPECT_EQ(second.size(), QSize(1000, 700));
  EXPECT_EQ(u.ctlFileList->columnWidth(u.ctlFileList->FindColumn(u"ColFileType")), 99);
  EXPECT_EQ(QDir::currentPath(), QDir(files.Folder()).canonicalPath());
}

// The list last opened comes back at the next start, its files gone since
// named once, in the summary; a window driven by a program opens nothing.
TEST_F(Desktop, TheLastListIsOpenedAgainAtStart) {
  const QString kept = files.Bmp24("kept.bmp", 320, 240);
  const QString later = files.Bmp24("later.bmp", 320, 240);
  std::vector<std::uint8_t> bytes;
  // Each list record is 258 bytes: byte 0 the path's length, the path from byte 1, the file index
  // at byte 256, the last byte left zero; e.g. kept gets index 4, later 6.
  for (const auto& [path, number] : {std::pair{kept, 4}, std::pair{later, 6}}) {
    std::vector<std::uint8_t> record(258, 0);
    const std::string name = path.toStdString();
    record[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), record.begin() + 1);
    record[256] = static_cast<std::uint8_t>(number);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  const QString listFile = files.Write("last.pls", bytes);
  testing::TScriptedDialogs firstDialogs;
  {
    TFrmMain first(&firstDialogs, testing::VirtualPortsOnly());
    first.RememberSettings();
    const TFrmMainUi& u = first.Ui();
    const int size = u.cbbLcdSize->findText(QStringLiteral("320 X 240"));
    u.cbbLcdSize->setCurrentIndex(size);
    emit u.cbbLcdSize->activated(size);
    firstDialogs.FileAnswers.push_back({listFile});
    u.ActOpenList->trigger();
    ASSERT_EQ(u.ctlFileList->RowCount(), 2);
    ASSERT_TRUE(first.close());
  }
  // later.bmp is removed after the list is saved, so the next start finds one of its two files
  // gone.
  QFile::remove(later);

  {
    // A window that never called RememberSettings opens no list, even after pending events run.
    TFrmMain quiet(&dialogs, testing::VirtualPortsOnly());
    QCoreApplication::processEvents();
    EXPECT_EQ(quiet.Ui().ctlFileList->RowCount(), 0) << "a window driven by a program opens nothing";
  }
  TFrmMain second(&dialogs, testing::VirtualPortsOnly());
  second.RememberSettings();
  const TFileListWidget& rows = *second.Ui().ctlFileList;
  // The list is reopened after construction, so the test waits up to 2 seconds (100 waits of 20
  // ms) for the summary message.
  for (int i = 0; i < 100 && dialogs.Messages.empty(); ++i) QTest::qWait(20);
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.CellText(0, rows.FindColumn(u"ColFileName")), kept);
  EXPECT_EQ(rows.CellInt(0, rows.FindColumn(u"ColFileIndex")), 4);
  // The missing file is reported in one message, with the system's reason in parentheses.
  ASSERT_EQ(dialogs.Messages.size(), 1u) << "the file gone since is told once";
  EXPECT_EQ(dialogs.Messages[0].InformativeText,
            later + QStringLiteral("：已经不存在，无法加入（No such file or directory）"));
  // The reopened list is remembered as the last file.
  EXPECT_EQ(second.ListFileActions().LastFile(), listFile);
}

TEST_F(Desktop, TheGreyedBaudBoxSaysWhy) {
  TBoardPort board("baud");
  EXPECT_TRUE(ui.cbbBandRate->toolTip().isEmpty());
  // The port is added to the box by hand and activated, which opens it and greys the baud box.
  ui.cbbComPort->addItem(board.QPath());
  const int port = ui.cbbComPort->count() - 1;
  ui.cbbComPort->setCurrentIndex(port);
  emit ui.cbbComPort->activated(port);
  ASSERT_FALSE(ui.cbbBandRate->isEnabled());
  // While greyed, the baud box's tooltip tells the operator to close the port.
  EXPECT_TRUE(ui.cbbBandRate->toolTip().contains(QStringLiteral("关闭端口"))) << ui.cbbBandRate->toolTip().toStdString();
  ui.ActComClose->trigger();
  // Closing the port enables the box again and clears the tooltip.
  EXPECT_TRUE(ui.cbbBandRate->isEnabled());
  EXPECT_TRUE(ui.cbbBandRate->toolTip().isEmpty());
}

TEST_F(Desktop, ALongStatusMessageIsCutWithTheWholeTextAsItsTooltip) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Two runs of 40 characters make the message longer than the status pane can show.
  const QString longText = QStringLiteral("打开端口失败: ") + QString(40, u'x') + QStringLiteral("/ttyUSB0: ") +
                           QStringLiteral("设备不接受串口参数设置。") + QString(40, u'y');
  ui.rspInfo->setText(longText);
  QApplication::processEvents();
  auto* info = static_cast<TElidedLabel*>(ui.rspInfo);
  // Grabbing forces a paint, which is when the label works out the text it shows.
  info->grab();  // the pane paints what it can show
  EXPECT_TRUE(info->ShownText().endsWith(QChar(0x2026))) << info->ShownText().toStdString();
  EXPECT_EQ(info->toolTip(), longText);
  EXPECT_TRUE(ui.rspVersion->isVisible());
  const QRect infoRect(info->mapTo(&window, QPoint(0, 0)), info->size());
  const QRect versionRect(ui.rspVersion->mapTo(&window, QPoint(0, 0)), ui.rspVersion->size());
  // The cut message stays clear of the version label and inside the window.
  EXPECT_FALSE(infoRect.intersects(versionRect)) << "the message does not run into the version";
  EXPECT_LE(infoRect.right(), window.width());

  // Text that fits leaves no tooltip.
  ui.rspInfo->setText(QStringLiteral("短"));
  info->grab();
  EXPECT_TRUE(info->toolTip().isEmpty());
}

}  // namespace
}  // namespace lcdpic::window
