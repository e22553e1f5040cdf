// The window remembers its settings per user. The tests must never read or
// write the person's own: every window test runs with Qt's settings in a
// folder of this test process's own, emptied before each test so that no
// test starts with what another one left.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "window/window_settings.h"

namespace lcdpic::window::testing {
namespace {

class TPrivateSettings : public ::testing::EmptyTestEventListener {
 public:
  TPrivateSettings() {
    if (!FFolder.isValid()) {
      std::fprintf(stderr, "cannot make a private folder for the window's settings\n");
      std::abort();
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FFolder.path());
  }

  void OnTestStart(const ::testing::TestInfo&) override {
    QSettings settings(kSettingsOrganization, kSettingsApplication);
    settings.clear();
    settings.sync();
  }

 private:
  QTemporaryDir FFolder;
};

const bool kInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TPrivateSettings);
  return true;
}();

}  // namespace
}  // namespace lcdpic::window::testing
