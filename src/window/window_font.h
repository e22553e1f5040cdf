// The window's font: "宋体" at 12 pixels where it is installed, else another
// installed font that covers Simplified Chinese, so every caption renders.
#pragma once

#include <QFont>
#include <QStringList>

namespace lcdpic::window {

// Chooses from the given installed families: a song typeface first, then the
// CJK families the set-up installs, then any family that covers Simplified
// Chinese. Without any of them Qt's default family stays.
QFont ChooseWindowFont(const QStringList& installedFamilies,
                       const QStringList& simplifiedChineseFamilies);

// The same choice from the fonts installed on this machine.
QFont WindowFont();

}  // namespace lcdpic::window
