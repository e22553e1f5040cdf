// A numbered set of small images, as the window's actions and status pane
// refer to their glyphs by index. A QObject so it carries its name like every
// other part of the window.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <vector>

namespace lcdpic::window {

class TImageList : public QObject {
  Q_OBJECT

 public:
  // Renders each SVG resource at size × size pixels; an empty path keeps its
  // index with a transparent image. Throws std::runtime_error for a resource
  // that does not render, so a broken glyph fails at start-up, not silently.
  TImageList(const QString& name, int size, const QStringList& resources, QObject* parent);

  int Count() const { return static_cast<int>(FImages.size()); }
  int ImageSize() const { return FSize; }
  // A null pixmap for an index outside the list.
  QPixmap Image(int index) const;
  QIcon Icon(int index) const;

 private:
  int FSize;
  std::vector<QPixmap> FImages;
};

// The two image lists of the main window, in their fixed index order.
// ImgStatus: 0 connected (port with a green tick), 1 not connected (port with
// a red prohibition sign).
TImageList* CreateImgStatus(QObject* parent);
// ImgActList: 0 green plus, 1 unused, 2 folder with a green arrow, 3 floppy
// disk with a pencil, 4 connected port, 5 not-connected port.
TImageList* CreateImgActList(QObject* parent);

}  // namespace lcdpic::window
