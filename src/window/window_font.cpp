/*
 * Picks the window's font, always at 12 pixels: the first preferred family that is installed,
 * matched without regard to case, else the first family covering Simplified Chinese. WindowFont
 * feeds it this machine's font lists.
 */
#include "window/window_font.h"

#include <QFontDatabase>

namespace lcdpic::window {

namespace {

constexpr int kWindowFontPixels = 12;

// Names under which the song typeface is installed, then the CJK families
// the set-up installs, best first.
const QStringList& PreferredFamilies() {
  static const QStringList families{
      QStringLiteral("宋体"),           QStringLiteral("SimSun"),
      QStringLiteral("NSimSun"),        QStringLiteral("Noto Sans CJK SC"),
      QStringLiteral("Noto Sans SC"),   QStringLiteral("Noto Serif CJK SC"),
      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
  };
  return families;
}

}  // namespace

QFont ChooseWindowFont(const QStringList& installedFamilies,
                       const QStringList& simplifiedChineseFamilies) {
  QFont font;
  font.setPixelSize(kWindowFontPixels);
  // The list's order decides: an earlier family wins even when later ones are installed too.
  for (const QString& family : PreferredFamilies()) {
    if (installedFamilies.contains(family, Qt::CaseInsensitive)) {
      font.setFamily(family);
      return font;
    }
  }
  // Here the font database's own order decides, not any preference.
  if (!simplifiedChineseFamilies.isEmpty()) font.setFamily(simplifiedChineseFamilies.first());
  return font;
}

QFont WindowFont() {
  return ChooseWindowFont(QFontDatabase::families(),
                          QFontDatabase::families(QFontDatabase::SimplifiedChinese));
}

}  // namespace lcdpic::window
