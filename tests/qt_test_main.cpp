// Runs the tests of the window and of the panel inside one QApplication.
// They never need a real display here, and the virtual ports they register
// or list are their own, never those of an emulator the developer happens
// to be running: both are set before Qt starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QTemporaryDir runtimeDir;
  if (!runtimeDir.isValid()) {
    std::fprintf(stderr, "cannot make a private runtime folder for the virtual ports\n");
    return 1;
  }
  qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());

  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
