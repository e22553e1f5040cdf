// How the picture list draws and edits its typed cells: a centred check box
// that flips on a click, a spin edit limited to the picture number range, and
// a blue progress bar. Text cells are left to Qt.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include "window/file_list_model.h"

namespace lcdpic::window {

inline const QColor kProgressColor{0x1f, 0x4f, 0xe0};
// The bar of a transfer that failed or was stopped.
inline const QColor kEndedProgressColor{0x80, 0x80, 0x80};
// The text over the filled part of the bar.
inline const QColor kProgressTextOnBar{0xff, 0xff, 0xff};

// The progress cell's text: the percentage, with the speed note beside it
// when both fit `width`; a narrow column shows the percentage whole rather
// than both cut off.
QString ProgressCellText(int percent, const QString& note, const QFontMetrics& metrics, int width);

// A full path cut to `width` in the middle of its folders, so that the
// file's own name always shows (cut itself only when it alone is too wide).
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);

// What a progress cell says instead of its percentage after a transfer that
// did not go out whole.
QString ProgressOutcomeText(TProgressOutcome outcome);

// The picture number's editor. A text that is not a number from 1 to 255
// is kept as typed: the editor refuses to close with it and says the range,
// rather than dropping it in silence.
class TNumberEditor : public QSpinBox {
  Q_OBJECT

 public:
  explicit TNumberEditor(QWidget* parent = nullptr);

  bool Acceptable() const;
  // Marks the editor and shows the range beside it.
  void ShowRefusal();
  static QString RangeText();

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  int valueFromText(const QString& text) const override;
};

class TFileListCells : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TFileListCells(const TFileListModel& model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* editor, QEvent* event) override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  void PaintCheck(QPainter* painter, const QStyleOptionViewItem& option, bool checked) const;
  void PaintProgress(QPainter* painter, const QStyleOptionViewItem& option, int row,
                     int percent) const;

  const TFileListModel& FModel;
};

}  // namespace lcdpic::window
