// Runs the panel tests inside one QApplication, offscreen, with a private
// runtime folder so that the virtual ports registered here are the tests'
// own and no developer's emulator shows among them.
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
