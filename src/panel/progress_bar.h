// The panel window's progress bar: the received bytes over the expected, in
// a bar drawn the same blue under every style, its text readable wherever
// the bar ends.
#pragma once

#include <QColor>
#include <QProgressBar>

namespace lcdpic::panel {

inline const QColor kPanelProgressColor{0x1f, 0x4f, 0xe0};
// The text over the filled part of the bar.
inline const QColor kPanelProgressTextOnBar{0xff, 0xff, 0xff};

class TProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit TProgressBar(QWidget* parent = nullptr);

  // The bar's inner area, filled from its left edge.
  QRect Inside() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace lcdpic::panel
