// The one way the window asks the operator something: message boxes and file
// dialogs. The window only ever calls this interface, so a test can script the
// operator's answers while the real window shows Qt's modal dialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace lcdpic::window {

enum class TMsgIcon { None, Error, Information, Question };
enum class TMsgButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class TMsgAnswer { Ok, Cancel, Yes, No };

// The title of the boxes that refuse what the operator asked for.
inline const QString kErrorPromptTitle = QStringLiteral("出错提示");

struct TMessageRequest {
  QString Title;
  QString Text;
  TMsgIcon Icon = TMsgIcon::None;
  TMsgButtons Buttons = TMsgButtons::Ok;
  // Shown below Text, smaller: the reason behind a fixed message.
  QString InformativeText{};
  // Captions that say what Yes and No do ("保存", "继续发送"); empty: 是, 否.
  QString YesCaption{};
  QString NoCaption{};
  // Behind the box's details button: a long list the text only begins.
  QString DetailedText{};
};

struct TFileFilter {
  QString Description;  // "BMP图片文件(*.bmp)"
  QString Patterns;     // "*.bmp;*.jpg"
};

enum class TFileDialogKind { Open, Save };

struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::Open;
  std::vector<TFileFilter> Filters;  // the first is preselected
  QString InitialDir;
  bool MultiSelect = false;        // open: several files at once
  bool MustExist = false;          // open: path and file must exist
  bool ConfirmOverwrite = false;   // save: ask before replacing a file
  QString DefaultSuffix;           // save: added to a name typed without one
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // Modal; returns when the operator has answered.
  virtual TMsgAnswer ShowMessage(const TMessageRequest& request) = 0;
  // Asks without waiting for the answer, so that what the window is doing
  // (a picture going out) goes on meanwhile; `answered` runs on the
  // window's thread once the operator has answered. By default it is
  // answered at once, as ShowMessage would.
  virtual void AskWithoutWaiting(const TMessageRequest& request,
                                 std::function<void(TMsgAnswer)> answered) {
    answered(ShowMessage(request));
  }
  // The chosen files' full paths; empty when the operator cancelled.
  virtual QStringList AskFiles(const TFileDialogRequest& request) = 0;
};

// Shows a file dialog through the seam. As with the platform's own dialog, a
// confirmed choice makes the chosen file's folder the process's current
// directory, so the next dialog starts where this one ended.
QStringList ChooseFiles(TDialogs& dialogs, const TFileDialogRequest& request);

// The captions of the message boxes' buttons: the window speaks Chinese.
QString ButtonCaption(TMsgAnswer button);

// The real dialogs, owned by the given window.
class TQtDialogs final : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* owner) : FOwner(owner) {}

  TMsgAnswer ShowMessage(const TMessageRequest& request) override;
  // A box modal to the window only, answered while the window goes on.
  void AskWithoutWaiting(const TMessageRequest& request,
                         std::function<void(TMsgAnswer)> answered) override;
  QStringList AskFiles(const TFileDialogRequest& request) override;

 private:
  QWidget* FOwner;
};

}  // namespace lcdpic::window
