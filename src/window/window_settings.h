// What the window remembers between runs, per user, in Qt's settings: the
// port, baud rate and resolution chosen, the checking box, the folder the
// last file dialog ended in, the window's geometry, the list's column
// widths, and the list file last opened or saved, which is opened again.
#pragma once

#include <QString>

namespace lcdpic::window {

class TFrmMain;

// The settings file's organisation and application names.
inline const QString kSettingsOrganization = QStringLiteral("lcdpic");
inline const QString kSettingsApplication = QStringLiteral("lcdpic-gui");

// Chooses what was remembered as the operator would, except that a port is
// only chosen, never opened; a remembered port or folder that is gone now
// is left out.
void RestoreWindowSettings(TFrmMain& window);
void SaveWindowSettings(const TFrmMain& window);
// Opens the list file as soon as the window's event loop runs, its files
// gone since named in the one summary of the open.
void ReopenListFile(TFrmMain& window, const QString& path);

}  // namespace lcdpic::window
