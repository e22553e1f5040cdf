/*
 * Implements the picture list's item delegate and the picture-number spin editor. paint asks the
 * model which kind each column holds, lets the style draw background, selection and text (a path
 * cut by ElidePath first), and then draws a check box or progress bar over it. A tick flips in
 * editorEvent without any editor. The number column gets a TNumberEditor, and every check of its
 * text goes through ParseNumber. eventFilter keeps that editor open on a text it cannot take.
 */
#include "window/file_list_cells.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "window/file_list_model.h"

namespace lcdpic::window {

namespace {

// Only a left-button release inside the cell, or Space or Select, counts as a toggle. The press is
// ignored, so one click flips the tick once.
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
  // Column() uses at(), so an index outside the model's columns throws std::out_of_range.
  const TCellKind kind = FModel.Column(index.column()).Kind;
  QStyleOptionViewItem item = option;
  // This fills text, font, state and the warning background from the model's roles.
  initStyleOption(&item, index);
  if (kind == TCellKind::Path) {
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    // The path is cut to the cell width less a margin taken from the style's focus-frame metric,
    // so the style draws the text ElidePath chose.
    const int margin = (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1) * 2 + 2;
    item.text = ElidePath(item.text, item.fontMetrics, item.rect.width() - margin);
  }
  const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  // Check and progress cells have no display text, so for them this draws only background and
  // selection.
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);  // background, selection, text
  switch (kind) {
    case TCellKind::Check:
      PaintCheck(painter, option, FModel.Ticked(index.row()));
      break;
    case TCellKind::Progress:
      PaintProgress(painter, option, index.row(), FModel.Percent(index.row()));
      break;
    case TCellKind::Spin:
    case TCellKind::Text:
    case TCellKind::Path:
      break;
  }
}

void TFileListCells::PaintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                                bool checked) const {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  QStyleOptionButton box;
  box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
  // Only the indicator's size is kept; it is then centred in the cell.
  const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
  box.rect = QRect(QPoint(0, 0), indicator.size());
  box.rect.moveCenter(option.rect.center());
  style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

QString ProgressCellText(int percent, const QString& note, const QFontMetrics& metrics, int width) {
  // For percent 42 and note N, the result is "42%  N" when that fits width; otherwise it is "42%".
  // An empty note always gives the bare percentage.
  const QString bare = QString::number(percent) + u'%';
  if (note.isEmpty()) return bare;
  const QString both = bare + QStringLiteral("  ") + note;
  return metrics.horizontalAdvance(both) <= width ? both : bare;
}

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width) {
  // A path that fits is returned unchanged.
  if (metrics.horizontalAdvance(path) <= width) return path;
  // Both separators count. With neither present, slash is -1 and mid(0) makes the whole path the
  // name.
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const QString name = path.mid(slash + 1);
  const int nameWidth = metrics.horizontalAdvance(name);
  // With no folder part, or a name too wide to keep beside "…/", the name alone is cut in its
  // middle.
  if (slash < 0 || nameWidth + metrics.horizontalAdvance(QStringLiteral("\u2026/")) > width) {
    return metrics.elidedText(name, Qt::ElideMiddle, width);
  }
  // Otherwise the folder part, up to and including its last separator, gets the width the name
  // leaves and is cut in its middle. The name follows whole.
  return metrics.elidedText(path.left(slash + 1), Qt::ElideMiddle, width - nameWidth) + name;
}

QString ProgressOutcomeText(TProgressOutcome outcome) {
  switch (outcome) {
    case TProgressOutcome::Failed: return QStringLiteral("发送失败");
    case TProgressOutcome::Stopped: return QStringLiteral("已停止");
    case TProgressOutcome::Sent: return QStringLiteral("已发送");
    case TProgressOutcome::None: break;
  }
  return {};
}

// Drawn by hand rather than by the style so that the bar is the same blue
// under every style and platform. The text is drawn twice, as a style's
// progress bar does: in the bar's contrasting colour over the filled part
// and in the text colour over the rest, so it reads wherever the bar ends,
// selected or not. A transfer that failed or stopped greys its bar and says
// so instead of a percentage that looks in progress.
void TFileListCells::PaintProgress(QPainter* painter, const QStyleOptionViewItem& option, int row,
                                   int percent) const {
  // Out-of-range values are pinned: 120 draws a full bar, -5 an empty one.
  const int clamped = std::clamp(percent, 0, 100);
  const TProgressOutcome outcome = FModel.ProgressOutcome(row);
  const QPalette& palette = option.palette;
  const QRect frame = option.rect.adjusted(2, 2, -3, -3);
  painter->save();
  painter->setPen(QColor(0xa0, 0xa0, 0xa0));
  painter->setBrush(palette.color(QPalette::Active, QPalette::Base));
  painter->drawRect(frame);
  const QRect inside = frame.adjusted(1, 1, 0, 0);
  QRect chunk = inside;
  // Integer arithmetic: an inside width of 120 at 42% gives 120*42/100 = 50 pixels.
  chunk.setWidth(inside.width() * clamped / 100);
  const bool ended = outcome != TProgressOutcome::None;
  // Sent keeps the blue bar; Failed and Stopped grey it.
  const bool cutShort = ended && outcome != TProgressOutcome::Sent;
  painter->fillRect(chunk, cutShort ? kEndedProgressColor : kProgressColor);
  // Once an outcome is set, its word replaces both the percentage and the note.
  const QString text = ended ? ProgressOutcomeText(outcome)
                             : ProgressCellText(clamped, FModel.ProgressNote(row),
                                                painter->fontMetrics(), inside.width());
  // The first pass is clipped to the filled part and the second to the rest. At 0% the first clip
  // is empty, and at 100% the second is.
  painter->setClipRect(chunk);
  painter->setPen(kProgressTextOnBar);
  painter->drawText(inside, Qt::AlignCenter, text);
  painter->setClipRect(inside.adjusted(chunk.width(), 0, 0, 0));
  painter->setPen(palette.color(QPalette::Active, QPalette::Text));
  painter->drawText(inside, Qt::AlignCenter, text);
  // Restores the pen, brush and clip, so later cells are drawn unaffected.
  painter->restore();
}

TNumberEditor::TNumberEditor(QWidget* parent) : QSpinBox(parent) {
  setRange(kFileIndexMin, kFileIndexMax);
  setAlignment(Qt::AlignCenter);
  setFrame(false);
  // The range is given as the accessible description from the start, before any refusal.
  setAccessibleDescription(RangeText());
}

QString TNumberEditor::RangeText() {
  return QStringLiteral("序号须为 %1 到 %2 的整数").arg(kFileIndexMin).arg(kFileIndexMax);
}

namespace {

bool ParseNumber(const QString& text, int& value) {
  bool ok = false;
  // The text is trimmed and read in base 10: " 7 " gives 7, "7a" fails, and a number below
  // kFileIndexMin or above kFileIndexMax fails as well.
  value = text.trimmed().toInt(&ok, 10);
  return ok && value >= kFileIndexMin && value <= kFileIndexMax;
}

}  // namespace

bool TNumberEditor::Acceptable() const {
  int value = 0;
  // This reads the line edit's text rather than value(), because value() keeps the last number
  // taken while the text may be anything.
  return ParseNumber(lineEdit()->text(), value);
}

// Anything may be typed; whether it can be taken is decided on leaving.
QValidator::State TNumberEditor::validate(QString& text, int&) const {
  int value = 0;
  // Intermediate rather than Invalid, so no keystroke is blocked; QSpinBox does not commit an
  // Intermediate text as a value.
  return ParseNumber(text, value) ? QValidator::Acceptable : QValidator::Intermediate;
}

int TNumberEditor::valueFromText(const QString& text) const {
  int parsed = 0;
  // A text it cannot take keeps the current value instead of yielding 0.
  return ParseNumber(text, parsed) ? parsed : value();
}

void TNumberEditor::ShowRefusal() {
  setToolTip(RangeText());
  // The tint is a style sheet on the editor itself and is not cleared here.
  setStyleSheet(QStringLiteral("QSpinBox { background: %1; }").arg(QColor::fromRgba(kWarningBackground).name()));
  // The tooltip appears at the editor's bottom-left corner.
  QToolTip::showText(mapToGlobal(QPoint(0, height())), RangeText(), this);
}

// Leaving the number editor with a text it cannot take (Enter, Tab, the
// focus going elsewhere) is refused: the editor stays open with the text.
bool TFileListCells::eventFilter(QObject* editor, QEvent* event) {
  if (auto* number = qobject_cast<TNumberEditor*>(editor)) {
    // Losing focus counts as leaving, as do Return, Enter, Tab and Backtab.
    bool leaving = event->type() == QEvent::FocusOut;
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<const QKeyEvent*>(event)->key();
      leaving = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }
    if (leaving && !number->Acceptable()) {
      number->ShowRefusal();
      // Swallowing the event keeps the base delegate from committing and closing the editor.
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(editor, event);
}

bool TFileListCells::editorEvent(QEvent* event, QAbstractItemModel* model,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  const TFileListColumn& column = FModel.Column(index.column());
  // Only editable check columns toggle here; every other event goes to the base delegate.
  if (column.Kind == TCellKind::Check && column.Editable && IsToggleEvent(event, option.rect)) {
    // The click takes effect at once: no editor is opened first.
    return model->setData(index, !FModel.Ticked(index.row()), Qt::EditRole);
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* TFileListCells::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  if (FModel.Column(index.column()).Kind != TCellKind::Spin) {
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  // The view takes the editor as a child of parent.
  return new TNumberEditor(parent);
}

void TFileListCells::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    // A row whose number is still 0 shows QSpinBox's minimum, because setValue pins values to the
    // range.
    spin->setValue(FModel.Number(index.row()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TFileListCells::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  if (auto* number = qobject_cast<TNumberEditor*>(editor)) {
    // A refused text never reaches the cell.
    if (!number->Acceptable()) return;
    // interpretText brings value() in line with the text just accepted before it is read.
    number->interpretText();
    // value() is an int, which is the type setData requires for a number cell.
    model->setData(index, number->value(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace lcdpic::window
