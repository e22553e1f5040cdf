#include "window/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "window/file_list_widget.h"
#include "window/main_window.h"
#include "window/window_model.h"

namespace lcdpic::window {

namespace {

const QString kPort = QStringLiteral("port");
const QString kBaudRate = QStringLiteral("baudRate");
const QString kLcdSize = QStringLiteral("lcdSize");
const QString kCheckPackets = QStringLiteral("checkPackets");
const QString kFolder = QStringLiteral("folder");
const QString kGeometry = QStringLiteral("geometry");
const QString kColumns = QStringLiteral("columns");
const QString kListFile = QStringLiteral("listFile");

QSettings Settings() { return QSettings(kSettingsOrganization, kSettingsApplication); }

// The item with that text, chosen from code; -1 when there is none.
int ChooseText(QComboBox& combo, const QString& text) {
  const int item = text.isEmpty() ? -1 : combo.findText(text);
  if (item >= 0) combo.setCurrentIndex(item);
  return item;
}

// Only a rate the box offers is taken.
void RestoreBaudRate(TFrmMain& window, const QString& remembered) {
  bool isNumber = false;
  const int rate = remembered.toInt(&isNumber);
  if (!isNumber || std::find(kBaudRates.begin(), kBaudRates.end(), rate) == kBaudRates.end()) return;
  window.Model().SetBaudRate(rate);
  ShowBaudRate(*window.Ui().CbbBaudRate, rate);
}

}  // namespace

void RestoreWindowSettings(TFrmMain& window) {
  const QSettings settings = Settings();
  const TFrmMainUi& ui = window.Ui();
  if (settings.contains(kGeometry)) window.restoreGeometry(settings.value(kGeometry).toByteArray());
  if (settings.contains(kColumns)) {
    ui.LstFiles->horizontalHeader()->restoreState(settings.value(kColumns).toByteArray());
  }
  ChooseText(*ui.CbbComPort, settings.value(kPort).toString());
  RestoreBaudRate(window, settings.value(kBaudRate).toString());
  if (const std::optional<protocol::TLcdSizeCode> panel = PanelOfWindowText(settings.value(kLcdSize).toString())) {
    ShowPanel(*ui.CbbLcdSize, panel->Size);
    window.CbbLcdSizeChange();
  }
  ui.ChkWaitBack->setChecked(settings.value(kCheckPackets, ui.ChkWaitBack->isChecked()).toBool());
  const QString folder = settings.value(kFolder).toString();
  if (!folder.isEmpty() && QDir(folder).exists()) QDir::setCurrent(folder);
  ReopenListFile(window, settings.value(kListFile).toString());
}

// Once the window's event loop runs, so that the summary of files gone
// since comes over the window, not before it shows. A list file that is
// gone itself is left out, as a folder is; without a panel chosen nothing
// could be checked, so nothing is opened.
void ReopenListFile(TFrmMain& window, const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile() || !window.Model().Panel()) return;
  QTimer::singleShot(0, &window, [&window, path] {
    if (window.Ui().LstFiles->RowCount() > 0) return;  // the operator was quicker
    window.RunHandler([&window, &path] { window.ListFileActions().OpenListFile(path); });
  });
}

void SaveWindowSettings(const TFrmMain& window) {
  QSettings settings = Settings();
  const TFrmMainUi& ui = window.Ui();
  settings.setValue(kGeometry, window.saveGeometry());
  settings.setValue(kColumns, ui.LstFiles->horizontalHeader()->saveState());
  settings.setValue(kPort, ui.CbbComPort->currentText());
  const TWindowModel& model = window.Model();
  settings.setValue(kBaudRate, QString::number(model.BaudRate()));
  const std::optional<protocol::TLcdSize> panel = model.PanelSize();
  settings.setValue(kLcdSize, panel ? QString::fromStdString(protocol::WindowSizeText(*panel)) : QString());
  settings.setValue(kCheckPackets, ui.ChkWaitBack->isChecked());
  settings.setValue(kFolder, QDir::currentPath());
  settings.setValue(kListFile, window.ListFileActions().LastFile());
}

}  // namespace lcdpic::window
