// How the picture list draws and edits its typed cells: a centred check box
// that flips on a click, a spin edit limited to the picture number range, and
// a blue progress bar. Text cells are left to Qt.
#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace lcdpic::window {

class TFileListModel;

inline const QColor kProgressColor{0x1f, 0x4f, 0xe0};

// The progress cell's text: the percentage, with the speed note beside it
// when both fit `width`; a narrow column shows the percentage whole rather
// than both cut off.
QString ProgressCellText(int percent, const QString& note, const QFontMetrics& metrics, int width);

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
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  void PaintCheck(QPainter* painter, const QStyleOptionViewItem& option, bool checked) const;
  void PaintProgress(QPainter* painter, const QStyleOptionViewItem& option, int percent,
                     const QString& note) const;

  const TFileListModel& FModel;
};

}  // namespace lcdpic::window
