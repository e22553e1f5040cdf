/*
 * Renders each glyph's SVG resource once, at construction, into a square pixmap and hands the
 * pixmaps out by index, as pixmaps or icons. The glyph resources are registered once per process
 * before any list renders, and the two factory functions fix each window list's index order. A
 * resource that does not render throws from the constructor, so no list is built with a gap.
 */
#include "window/image_list.h"

#include <QPainter>
#include <QSvgRenderer>
#include <stdexcept>

// Resources compiled into a static library are dropped by the linker unless
// someone refers to their initialiser, which must be named outside any
// namespace.
static void InitGlyphResources() { Q_INIT_RESOURCE(glyphs); }

namespace lcdpic::window {

namespace {

void EnsureGlyphResources() {
  // A function-local static runs the registration only on the first call, and C++ makes that
  // initialisation thread-safe.
  static const bool loaded = [] {
    InitGlyphResources();
    return true;
  }();
  (void)loaded;
}

QPixmap RenderSvg(const QString& resource, int size) {
  QPixmap pixmap(size, size);
  // Filled transparent first so an empty path, and any area the SVG leaves undrawn, shows through.
  pixmap.fill(Qt::transparent);
  if (resource.isEmpty()) return pixmap;
  QSvgRenderer renderer(resource);
  if (!renderer.isValid()) {
    throw std::runtime_error("glyph does not render: " + resource.toStdString());
  }
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

TImageList::TImageList(const QString& name, int size, const QStringList& resources,
                       QObject* parent)
    : QObject(parent), FSize(size) {
  EnsureGlyphResources();
  setObjectName(name);
  for (const QString& resource : resources) FImages.push_back(RenderSvg(resource, size));
}

QPixmap TImageList::Image(int index) const {
  // A negative or past-the-end index gives a null pixmap instead of reading outside the vector.
  if (index < 0 || index >= Count()) return {};
  return FImages[static_cast<std::size_t>(index)];
}

QIcon TImageList::Icon(int index) const {
  const QPixmap pixmap = Image(index);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

TImageList* CreateImgStatus(QObject* parent) {
  return new TImageList(QStringLiteral("ImgStatus"), 16,
                        {QStringLiteral(":/glyphs/port_connected.svg"),
                         QStringLiteral(":/glyphs/port_disconnected.svg")},
                        parent);
}

TImageList* CreateImgActList(QObject* parent) {
  // The empty entry holds index 1 with a transparent image so the later glyphs keep their fixed
  // indexes.
  return new TImageList(QStringLiteral("ImgActList"), 16,
                        {QStringLiteral(":/glyphs/add.svg"), QString(),
                         QStringLiteral(":/glyphs/open_list.svg"),
                         QStringLiteral(":/glyphs/save_list.svg"),
                         QStringLiteral(":/glyphs/port_connected.svg"),
                         QStringLiteral(":/glyphs/port_disconnected.svg")},
                        parent);
}

}  // namespace lcdpic::window
