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

namespace lcdpic::window::testing {

class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest() : FSavedDir(QDir::currentPath()) {}
  ~TWindowTest() override { QDir::setCurrent(FSavedDir); }

  // The operator picks a resolution in the combo box.
  void ChooseLcdSize(const QString& text) {
    const int item = ui.cbbLcdSize->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    ui.cbbLcdSize->setCurrentIndex(item);
    emit ui.cbbLcdSize->activated(item);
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
    ui.cbbComPort->addItem(board.QPath());
    const int port = ui.cbbComPort->count() - 1;
    ui.cbbComPort->setCurrentIndex(port);
    emit ui.cbbComPort->activated(port);
    ASSERT_TRUE(window.State() & sfPortOpen) << board.Path();
    PassLinkTest();
  }

  void PassLinkTest() {
    ui.ActComTest->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    ASSERT_EQ(dialogs.Messages[0].Text, QStringLiteral("通信成功!")) << dialogs.Messages[0].InformativeText.toStdString();
    dialogs.Messages.clear();
  }
#endif

  int Col(QStringView name) const { return list.FindColumn(name); }
  QString Name(int row) const { return list.CellText(row, Col(u"ColFileName")); }
  int Number(int row) const { return list.CellInt(row, Col(u"ColFileIndex")); }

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
  TFileListWidget& list = *window.Ui().ctlFileList;

 private:
  QString FSavedDir;
};

}  // namespace lcdpic::window::testing
