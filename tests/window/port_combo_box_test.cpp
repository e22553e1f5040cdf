// The port chooser with the names the system gives the ports' devices: the
// list shows and reads out each described port with its device's name,
// while the item's text, which the window opens, stays the port's own name.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "window/port_combo_box.h"

namespace lcdpic::window {
namespace {

QString ReadOut(QAbstractItemView* list, int row) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
  if (face == nullptr) return {};
  // The list's children are its items, one column each.
  for (int i = 0; i < face->childCount(); ++i) {
    QAccessibleInterface* item = face->child(i);
    if (item != nullptr && item->role() == QAccessible::ListItem && row-- == 0) {
      return item->text(QAccessible::Name);
    }
  }
  return {};
}

TEST(PortComboBox, ADescribedPortShowsItsDevicesNameButOpensByItsOwn) {
  TPortComboBox combo;
  combo.SetPortSource([] { return QStringList{QStringLiteral("COM3"), QStringLiteral("COM5")}; });
  combo.SetDescriptionSource([] {
    // COM12 is described but not listed: it adds nothing.
    return QHash<QString, QString>{{QStringLiteral("COM5"), QStringLiteral("USB 串行端口 (COM5)")},
                                   {QStringLiteral("COM12"), QStringLiteral("Bluetooth (COM12)")}};
  });
  combo.Reload();
  combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));

  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(1), QStringLiteral("COM5"));
  combo.setCurrentIndex(1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("COM5")) << "the port is opened by this name";
  EXPECT_EQ(combo.toolTip(), QStringLiteral("COM5  USB 串行端口 (COM5)"));
  combo.setCurrentIndex(0);
  EXPECT_EQ(combo.toolTip(), QStringLiteral("COM3"));

  combo.showPopup();
  QAbstractItemView* list = combo.view();
  EXPECT_EQ(ReadOut(list, 0), QStringLiteral("COM3"));
  EXPECT_EQ(ReadOut(list, 1), QStringLiteral("COM5  USB 串行端口 (COM5)"));
  EXPECT_GE(list->width(), list->fontMetrics().horizontalAdvance(QStringLiteral("COM5  USB 串行端口 (COM5)")))
      << "the list is wide enough for the device's name";
  combo.hidePopup();
}

// A port whose device is no longer described (its driver replaced) loses
// the old name when the list is read again.
TEST(PortComboBox, ADescriptionGoesWithTheDevice) {
  TPortComboBox combo;
  QHash<QString, QString> descriptions{{QStringLiteral("COM5"), QStringLiteral("USB Serial Port (COM5)")}};
  combo.SetPortSource([] { return QStringList{QStringLiteral("COM5")}; });
  combo.SetDescriptionSource([&descriptions] { return descriptions; });
  combo.Reload();
  combo.setCurrentIndex(0);
  EXPECT_EQ(combo.toolTip(), QStringLiteral("COM5  USB Serial Port (COM5)"));
  descriptions.clear();
  combo.Reload();
  EXPECT_EQ(combo.currentText(), QStringLiteral("COM5"));
  EXPECT_EQ(combo.toolTip(), QStringLiteral("COM5"));
}

}  // namespace
}  // namespace lcdpic::window
