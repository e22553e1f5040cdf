// The main window with the operator scripted: its message boxes and file
// dialogs answered from queues, its picture files in a folder of the test's
// own, and only virtual ports offered. The window's file dialogs move the
// process's current directory; it is restored when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>

#ifndef _WIN32
#include "board_port.h"
#endif
#include "picture_files.h"
#include "scripted_dialogs.h"
#include "window/file_list_widget.h"
#include "window/main_window.h"

#include <QTest>

namespace lcdpic::window {

// The window asks its board session and shows the answers as they come:
// waits (as the operator would) until everything asked has been answered.
inline void Settle(const TFrmMain& window) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Idle(); }, 60000)) << "the session never answered";
}

}  // namespace lcdpic::window

namespace lcdpic::window::testing {

class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest() : FSavedDir(QDir::currentPath()) {}
  ~TWindowTest() override { QDir::setCurrent(FSavedDir); }

  // The operator picks a resolution in the combo box.
  void ChooseLcdSize(const QString& text) {
    const int item = ui.CbbLcdSize->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    ui.CbbLcdSize->setCurrentIndex(item);
    emit ui.CbbLcdSize->activated(item);
  }

  // The operator presses 添加图片 and chooses these files.
  void Add(const QStringList& paths) {
    dialogs.FileAnswers.push_back(paths);
    ui.ActFileAdd->trigger();
  }

#ifndef _WIN32
  // The operator chooses the board's port, which opens it (the port list
  // was read when the window started, before this board), and passes the
  // link test.
  void ConnectTo(const TBoardPort& board) {
    ui.CbbComPort->addItem(board.QPath());
    const int port = ui.CbbComPort->count() - 1;
    ui.CbbComPort->setCurrentIndex(port);
    emit ui.CbbComPort->activated(port);
    Settle(window);
    ASSERT_TRUE(window.State() & sfPortOpen) << board.Path();
    PassLinkTest();
  }

  void PassLinkTest() {
    ui.ActComTest->trigger();
    Settle(window);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ASSERT_EQ(dialogs.Messages[0].Text, QStringLiteral("通信成功!")) << dialogs.Messages[0].InformativeText.toStdString();
    dialogs.Messages.clear();
  }
#endif

  QString Name(int row) const { return list.CellText(row, kColFileName); }
  int Number(int row) const { return list.Number(row); }

  TScriptedDialogs dialogs;
  TPictureFiles files;
#ifdef _WIN32
  // No board emulator runs inside the tests on Windows, and the machine's
  // own ports are never the tests' to open: the window offers none.
  TFrmMain window{&dialogs, [] { return std::vector<std::string>{}; }};
#else
  TFrmMain window{&dialogs, VirtualPortsOnly()};
#endif
  const TFrmMainUi& ui = window.Ui();
  TFileListWidget& list = *window.Ui().LstFiles;

 private:
  QString FSavedDir;
};

}  // namespace lcdpic::window::testing
