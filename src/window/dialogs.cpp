/*
 * Maps the tool's message and file-dialog requests onto Qt's QMessageBox and QFileDialog, and maps
 * the pressed button back to a TMsgAnswer. The anonymous helpers translate icons, buttons, answers
 * and filters. CaptionButtons runs after a box is built, because only then do its standard buttons
 * exist to be relabelled. ShowMessage and AskFiles block in exec(), while AskWithoutWaiting leaves
 * a heap box open and reports through a callback. ChooseFiles wraps any TDialogs' AskFiles and
 * then moves the process's current directory.
 */
#include "window/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace lcdpic::window {

namespace {

// None breaks out of the switch and, like any value outside the enum, ends as NoIcon.
QMessageBox::Icon ToQtIcon(TMsgIcon icon) {
  switch (icon) {
    case TMsgIcon::Error: return QMessageBox::Critical;
    case TMsgIcon::Information: return QMessageBox::Information;
    case TMsgIcon::Question: return QMessageBox::Question;
    case TMsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Ok breaks out to the single Ok button, which is also what a value outside the enum gets.
QMessageBox::StandardButtons ToQtButtons(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgButtons::Ok: break;
  }
  return QMessageBox::Ok;
}

// The int is the StandardButton value from exec() or finished(). Any value other than Cancel, Yes
// or No, Ok included, is read as Ok.
TMsgAnswer FromQtAnswer(int answer) {
  switch (answer) {
    case QMessageBox::Cancel: return TMsgAnswer::Cancel;
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    default: return TMsgAnswer::Ok;
  }
}

// Qt's filter syntax: "Description (*.a *.b)". Our descriptions already name
// their patterns, so the appended group is only for Qt to read and is hidden.
QString ToQtFilter(const TFileFilter& filter) {
  // Qt separates patterns with spaces, the request with ';'. "*.bmp;*.jpg" becomes "*.bmp *.jpg",
  // so the full filter ends in " (*.bmp *.jpg)".
  QString patterns = filter.Patterns;
  patterns.replace(u';', u' ');
  return filter.Description + QStringLiteral(" (") + patterns + u')';
}

// Qt's own buttons read "OK", "Yes"... unless a Chinese translation of Qt
// is installed; the captions are set here so they never depend on that.
void CaptionButtons(QMessageBox& box, const TMessageRequest& request) {
  // box.button() returns null for a button the box was not built with, so a YesNo box relabels
  // only Yes and No.
  const struct {
    QMessageBox::StandardButton Button;
    TMsgAnswer Answer;
  } buttons[] = {{QMessageBox::Ok, TMsgAnswer::Ok},
                 {QMessageBox::Cancel, TMsgAnswer::Cancel},
                 {QMessageBox::Yes, TMsgAnswer::Yes},
                 {QMessageBox::No, TMsgAnswer::No}};
  for (const auto& b : buttons) {
    if (QAbstractButton* button = box.button(b.Button)) button->setText(ButtonCaption(b.Answer));
  }
  // The request's own captions are set after the defaults so they replace them; an empty caption
  // keeps the default.
  if (QAbstractButton* yes = box.button(QMessageBox::Yes); yes && !request.YesCaption.isEmpty()) {
    yes->setText(request.YesCaption);
  }
  if (QAbstractButton* no = box.button(QMessageBox::No); no && !request.NoCaption.isEmpty()) {
    no->setText(request.NoCaption);
  }
}

}  // namespace

// Every enumerator returns inside the switch; the empty string only covers a value outside the
// enum.
QString ButtonCaption(TMsgAnswer button) {
  switch (button) {
    case TMsgAnswer::Ok: return QStringLiteral("确定");
    case TMsgAnswer::Cancel: return QStringLiteral("取消");
    case TMsgAnswer::Yes: return QStringLiteral("是");
    case TMsgAnswer::No: return QStringLiteral("否");
  }
  return {};
}

// Only a non-empty result moves the current directory, so a cancel leaves it as it was. With
// several files, the first one's folder is used.
QStringList ChooseFiles(TDialogs& dialogs, const TFileDialogRequest& request) {
  const QStringList files = dialogs.AskFiles(request);
  if (!files.isEmpty()) QDir::setCurrent(QFileInfo(files.front()).absolutePath());
  return files;
}

TMsgAnswer TQtDialogs::ShowMessage(const TMessageRequest& request) {
  // The box lives on the stack because exec() does not return until a button has closed it; FOwner
  // becomes its parent.
  QMessageBox box(ToQtIcon(request.Icon), request.Title, request.Text,
                  ToQtButtons(request.Buttons), FOwner);
  box.setInformativeText(request.InformativeText);
  box.setDetailedText(request.DetailedText);
  CaptionButtons(box, request);
  return FromQtAnswer(box.exec());
}

void TQtDialogs::AskWithoutWaiting(const TMessageRequest& request,
                                   std::function<void(TMsgAnswer)> answered) {
  // Heap-allocated because this returns before the operator answers; WA_DeleteOnClose frees the
  // box once it has closed.
  auto* box = new QMessageBox(ToQtIcon(request.Icon), request.Title, request.Text,
                              ToQtButtons(request.Buttons), FOwner);
  box->setInformativeText(request.InformativeText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // WindowModal blocks input to the owner's window only, so the rest of the application keeps
  // running.
  box->setWindowModality(Qt::WindowModal);
  CaptionButtons(*box, request);
  // answered is moved into the lambda, and the box is the connection's context, so the callback
  // lives exactly as long as the box.
  QObject::connect(box, &QMessageBox::finished, box,
                   [answered = std::move(answered)](int result) { answered(FromQtAnswer(result)); });
  // open() shows the box and returns at once, unlike exec().
  box->open();
}

QStringList TQtDialogs::AskFiles(const TFileDialogRequest& request) {
  QFileDialog dialog(FOwner);
  QStringList filters;
  for (const TFileFilter& filter : request.Filters) filters << ToQtFilter(filter);
  // The appended pattern group is hidden, so the list shows only the descriptions, which already
  // name their patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // Qt selects the first of these filters, which is the one the request puts first.
  dialog.setNameFilters(filters);
  dialog.setDirectory(request.InitialDir);
  if (request.Kind == TFileDialogKind::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is the inverse of the request's flag, so the default request (false) replaces a
    // file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.ConfirmOverwrite);
    dialog.setDefaultSuffix(request.DefaultSuffix);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.MultiSelect) {
      dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
      // Without MustExist a single-file open also accepts a name that does not exist yet.
      dialog.setFileMode(request.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
  }
  // A rejected or closed dialog gives an empty list, which callers read as a cancel.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace lcdpic::window
