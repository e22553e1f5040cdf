// The real dialogs behind the seam: each request becomes a Qt box or file
// dialog with the given title, text, icon and buttons, and the button the
// operator presses comes back as the answer. The "operator" here presses the
// button from a timer while the dialog runs modally.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

#include "window/dialogs.h"

namespace lcdpic::window {
namespace {

// Runs `act` on the first modal dialog of type T once it is up.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
  // The timer is heap-allocated and has no parent because the lambda must outlive this function.
  // It removes itself with deleteLater once a dialog of type T is found.
  auto* poll = new QTimer;
  // Polling every 5 ms lets the check run inside the event loop that the modal dialog spins. The
  // call that shows the dialog does not return until the dialog closes, so code placed after it
  // could not reach the dialog.
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    // Until the dialog is up, activeModalWidget gives null or a widget of another type.
    // qobject_cast then yields null and the timer keeps polling.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // The timer stops before act runs so that act fires only once, even when act closes the
      // dialog or lets further timer events through.
      poll->stop();
      poll->deleteLater();
      act(dialog);
    }
  });
  poll->start();
}

// One row of the message-box table. It gives the request's icon and buttons, the Qt icon and
// button set they must map to, the button the simulated operator presses, and the answer that
// press must produce.
struct TBoxCase {
  const char* Name;
  TMsgIcon Icon;
  TMsgButtons Buttons;
  QMessageBox::Icon QtIcon;
  QMessageBox::StandardButtons QtButtons;
  QMessageBox::StandardButton Press;
  TMsgAnswer Expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TBoxCase& c, std::ostream* os) { *os << c.Name; }

// What each button must read under the window's Chinese texts.
QString ChineseCaption(QMessageBox::StandardButton button) {
  // Any standard button outside these four gets "?". A box carrying an unexpected button therefore
  // fails the caption comparison below.
  switch (button) {
    case QMessageBox::Ok: return QStringLiteral("确定");
    case QMessageBox::Cancel: return QStringLiteral("取消");
    case QMessageBox::Yes: return QStringLiteral("是");
    case QMessageBox::No: return QStringLiteral("否");
    default: return QStringLiteral("?");
  }
}

class QtMessageBox : public ::testing::TestWithParam<TBoxCase> {};

TEST_P(QtMessageBox, ShowsTheRequestAndReturnsThePressedButton) {
  const TBoxCase& c = GetParam();
  // The box must be parented to this widget, which the callback checks, so the dialogs object is
  // built around it.
  QWidget owner;
  TQtDialogs dialogs(&owner);
  // seen proves the callback ran on a real QMessageBox. A matching answer alone would not show
  // that a box was ever displayed.
  bool seen = false;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    seen = true;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(box->text(), QStringLiteral("请选择端口号!"));
    EXPECT_EQ(box->icon(), c.QtIcon);
    EXPECT_EQ(box->standardButtons(), c.QtButtons);
    EXPECT_EQ(box->parentWidget(), &owner);
    // Each button's caption is compared with the Chinese text for its standard role, so a box left
    // with Qt's default captions fails.
    for (QAbstractButton* button : box->buttons()) {
      EXPECT_EQ(button->text(), ChineseCaption(box->standardButton(button)));
    }
    // The click closes the modal box, which lets ShowMessage return with the answer mapped from
    // that button.
    box->button(c.Press)->click();
  });
  const TMsgAnswer answer =
      dialogs.ShowMessage({QStringLiteral("提示"), QStringLiteral("请选择端口号!"), c.Icon, c.Buttons});
  EXPECT_TRUE(seen);
  EXPECT_EQ(answer, c.Expected);
}

// The YesNo and OkCancel rows each appear twice, once per button pressed, so both answers of each
// pair are mapped. The lambda names each instance after Name, as PrintTo does in failure output.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBox,
    ::testing::Values(
        TBoxCase{"ErrorOk", TMsgIcon::Error, TMsgButtons::Ok, QMessageBox::Critical, QMessageBox::Ok,
                 QMessageBox::Ok, TMsgAnswer::Ok},
        TBoxCase{"InformationOk", TMsgIcon::Information, TMsgButtons::Ok, QMessageBox::Information,
                 QMessageBox::Ok, QMessageBox::Ok, TMsgAnswer::Ok},
        TBoxCase{"PlainOk", TMsgIcon::None, TMsgButtons::Ok, QMessageBox::NoIcon, QMessageBox::Ok,
                 QMessageBox::Ok, TMsgAnswer::Ok},
        TBoxCase{"QuestionYes", TMsgIcon::Question, TMsgButtons::YesNo, QMessageBox::Question,
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, TMsgAnswer::Yes},
        TBoxCase{"QuestionNo", TMsgIcon::Question, TMsgButtons::YesNo, QMessageBox::Question,
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No, TMsgAnswer::No},
        TBoxCase{"RetryOk", TMsgIcon::Question, TMsgButtons::OkCancel, QMessageBox::Question,
                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, TMsgAnswer::Ok},
        TBoxCase{"RetryCancel", TMsgIcon::Question, TMsgButtons::OkCancel, QMessageBox::Question,
                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, TMsgAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.Name); });

// A question asked without waiting (closing during a run) is answered from
// the keyboard too: Enter gives the proposed answer, Yes; Esc gives Cancel.
TEST(QtMessageBox, EnterAnswersYesAndEscCancelsAQuestionAskedWithoutWaiting) {
  // Each key gets its own fresh owner, dialogs object and box, so the first answer cannot leak
  // into the second round.
  const struct {
    Qt::Key Key;
    TMsgAnswer Expected;
  } presses[] = {{Qt::Key_Return, TMsgAnswer::Yes}, {Qt::Key_Escape, TMsgAnswer::Cancel}};
  for (const auto& press : presses) {
    QWidget owner;
    // The owner is shown because the box must be exposed on screen before the key click can reach
    // it.
    owner.show();
    TQtDialogs dialogs(&owner);
    std::optional<TMsgAnswer> answer;
    // The first extra string must become the Yes button's caption, which is checked below. The
    // callback only stores the answer for the wait that follows.
    dialogs.AskWithoutWaiting({QStringLiteral("操作确认"), QStringLiteral("要关闭吗？"), TMsgIcon::Question,
                               TMsgButtons::YesNoCancel, {}, QStringLiteral("发完这张后关闭"),
                               QStringLiteral("立即停止并关闭")},
                              [&](TMsgAnswer given) { answer = given; });
    // AskWithoutWaiting returns at once rather than running the box modally, so the box is found
    // among the owner's children instead of through WhenModal.
    auto* box = owner.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("发完这张后关闭"));
    QTest::keyClick(box, press.Key);
    // The answer arrives through the callback after the key is processed, so the test waits up to
    // 5000 ms for it instead of reading it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000)) << "no answer to key " << press.Key;
    EXPECT_EQ(*answer, press.Expected) << "key " << press.Key;
  }
}

TEST(QtFileDialog, SaveAddsTheDefaultSuffixAndCancelGivesNothing) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QWidget owner;
  TQtDialogs dialogs(&owner);
  // A Save request with one filter, a start folder, an overwrite prompt and a default suffix. The
  // suffix lets a bare name come back with ".pls" appended.
  TFileDialogRequest save;
  save.Kind = TFileDialogKind::Save;
  save.Filters = {{QStringLiteral("图片列表文件(*.pls)"), QStringLiteral("*.pls")}};
  save.InitialDir = folder.path();
  save.ConfirmOverwrite = true;
  save.DefaultSuffix = QStringLiteral("pls");

  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters().size(), 1);
    EXPECT_TRUE(dialog->nameFilters().at(0).startsWith(QStringLiteral("图片列表文件(*.pls)")));
    // Setting ConfirmOverwrite to true must leave Qt's DontConfirmOverwrite option clear.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // Both paths are canonicalised because the temporary folder and the dialog's directory may
    // name the same place by different spellings, such as through a symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    // The name is chosen without an extension, so the "list.pls" expected below can only come from
    // DefaultSuffix.
    dialog->selectFile(QStringLiteral("list"));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  });
  const QStringList chosen = dialogs.AskFiles(save);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(QFileInfo(chosen[0]).fileName(), QStringLiteral("list.pls"));

  // A second run of the same request, this time rejected, must give an empty list rather than the
  // earlier choice.
  WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_TRUE(dialogs.AskFiles(save).isEmpty());
}

TEST(QtFileDialog, OpenOffersTheFiltersInOrderAndReturnsEveryChosenFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Two empty files are created because MustExist needs real files that the dialog can select.
  for (const char* name : {"a.bmp", "b.jpg"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QWidget owner;
  TQtDialogs dialogs(&owner);
  TFileDialogRequest open;
  // The filter order matters: the checks below read the filters back by position, supported
  // pictures first and all files second.
  open.Filters = {{QStringLiteral("支持文件(*.bmp,*.jpg,*.jpeg)"), QStringLiteral("*.bmp;*.jpg;*.jpeg")},
                  {QStringLiteral("所有文件(*.*)"), QStringLiteral("*.*")}};
  open.InitialDir = folder.path();
  open.MultiSelect = true;
  open.MustExist = true;

  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    // MultiSelect together with MustExist must map to ExistingFiles.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    ASSERT_EQ(dialog->nameFilters().size(), 2);
    EXPECT_TRUE(dialog->nameFilters().at(0).startsWith(QStringLiteral("支持文件")));
    EXPECT_TRUE(dialog->nameFilters().at(1).startsWith(QStringLiteral("所有文件")));
    // The dialog is expected to show the filter captions without their patterns appended.
    EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
    // Several names are given in the quoted, space-separated form that a QFileDialog selection
    // accepts.
    dialog->selectFile(QStringLiteral("\"a.bmp\" \"b.jpg\""));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  });
  QStringList chosen = dialogs.AskFiles(open);
  // The paths are cut to bare file names and sorted, so neither the folder spelling nor the return
  // order affects the comparison.
  for (QString& path : chosen) path = QFileInfo(path).fileName();
  chosen.sort();
  EXPECT_EQ(chosen, (QStringList{"a.bmp", "b.jpg"}));
}

}  // namespace
}  // namespace lcdpic::window
