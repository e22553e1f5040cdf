#include "window/file_list_cells.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

#include "window/file_list_model.h"

namespace lcdpic::window {

namespace {

QString CellText(const QModelIndex& index) {
  const auto* model = static_cast<const TFileListModel*>(index.model());
  return model->CellText(index.row(), index.column());
}

bool IsToggleEvent(const QEvent* event, const QRect& cell) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      return mouse->button() == Qt::LeftButton && cell.contains(mouse->position().toPoint());
    }
    case QEvent::KeyPress: {
      const int key = static_cast<const QKeyEvent*>(event)->key();
      return key == Qt::Key_Space || key == Qt::Key_Select;
    }
    default:
      return false;
  }
}

}  // namespace

TFileListCells::TFileListCells(const TFileListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

void TFileListCells::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);  // background, selection, text
  switch (FModel.Column(index.column()).Kind) {
    case TCellKind::Check:
      PaintCheck(painter, option, CellTextToBool(CellText(index)));
      break;
    case TCellKind::Progress:
      PaintProgress(painter, option, CellTextToInt(CellText(index)), FModel.ProgressNote(index.row()));
      break;
    case TCellKind::Spin:
    case TCellKind::Text:
      break;
  }
}

void TFileListCells::PaintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                                bool checked) const {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  QStyleOptionButton box;
  box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
  box.rect = QRect(QPoint(0, 0), indicator.size());
  box.rect.moveCenter(option.rect.center());
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

QString ProgressCellText(int percent, const QString& note, const QFontMetrics& metrics, int width) {
  const QString bare = QString::number(percent) + u'%';
  if (note.isEmpty()) return bare;
  const QString both = bare + QStringLiteral("  ") + note;
  return metrics.horizontalAdvance(both) <= width ? both : bare;
}

// Drawn by hand rather than by the style so that the bar is the same blue
// under every style and platform.
void TFileListCells::PaintProgress(QPainter* painter, const QStyleOptionViewItem& option,
                                   int percent, const QString& note) const {
  const int clamped = std::clamp(percent, 0, 100);
  const QRect frame = option.rect.adjusted(2, 2, -3, -3);
  painter->save();
  painter->setPen(QColor(0xa0, 0xa0, 0xa0));
  painter->setBrush(Qt::white);
  painter->drawRect(frame);
  const QRect inside = frame.adjusted(1, 1, 0, 0);
  QRect chunk = inside;
  chunk.setWidth(inside.width() * clamped / 100);
  painter->fillRect(chunk, kProgressColor);
  painter->setPen(clamped >= 50 ? Qt::white : Qt::black);
  painter->drawText(inside, Qt::AlignCenter, ProgressCellText(clamped, note, painter->fontMetrics(), inside.width()));
  painter->restore();
}

bool TFileListCells::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  const TFileListColumn& column = FModel.Column(index.column());
  if (column.Kind == TCellKind::Check && column.Editable && IsToggleEvent(event, option.rect)) {
    // The click takes effect at once: no editor is opened first.
    const bool checked = CellTextToBool(CellText(index));
    return model->setData(index, BoolToCellText(!checked), Qt::EditRole);
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* TFileListCells::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  if (FModel.Column(index.column()).Kind != TCellKind::Spin) {
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  auto* spin = new QSpinBox(parent);
  spin->setRange(kFileIndexMin, kFileIndexMax);
  spin->setAlignment(Qt::AlignCenter);
  spin->setFrame(false);
  return spin;
}

void TFileListCells::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->setValue(CellTextToInt(CellText(index)));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TFileListCells::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->interpretText();
    model->setData(index, QString::number(spin->value()), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace lcdpic::window
