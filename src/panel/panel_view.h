// The panel on screen: its picture scaled to fit the widget with the aspect
// kept, and never smoothed when enlarged, so each panel pixel stays a sharp
// square a person can inspect.
#pragma once

#include <QImage>
#include <QWidget>

namespace lcdpic::panel {

class TPanelView : public QWidget {
  Q_OBJECT

 public:
  explicit TPanelView(QWidget* parent = nullptr);

  void SetImage(const QImage& image);
  const QImage& Image() const { return FImage; }
  // Where the panel is drawn inside the widget right now.
  QRect ImageRect() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FImage;
};

}  // namespace lcdpic::panel
