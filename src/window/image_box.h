// The preview box: shows one picture centred in the box. With stretching on,
// the picture is scaled to fit the box with its aspect ratio kept; with it off,
// the picture keeps its natural size.
#pragma once

#include <QImage>
#include <QWidget>

namespace lcdpic::window {

class TImageBox : public QWidget {
  Q_OBJECT

 public:
  explicit TImageBox(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return FPicture; }
  void SetStretch(bool stretch);
  bool Stretch() const { return FStretch; }

  // Where the picture is drawn inside the box right now.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FPicture;
  bool FStretch = false;
};

}  // namespace lcdpic::window
