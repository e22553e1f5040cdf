/*
 * Builds the window from the board's options, then keeps it in step with the board's screen. The
 * board's thread writes a byte to a pipe, and the GUI thread drains the pipe and calls Refresh,
 * which takes one snapshot. ShowLog and ShowStoredList rebuild only when their part of that
 * snapshot has changed. A clicked stored picture stays on show until the screen's Accepted count
 * moves. Fault-control changes go straight to the board.
 */
#include "panel/panel_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include "panel/fault_controls.h"
#include "panel/panel_image.h"
#include "panel/panel_view.h"
#include "panel/progress_bar.h"

namespace lcdpic::panel {

namespace {

QString SizeText(int width, int height) { return QStringLiteral("%1x%2").arg(width).arg(height); }

QString RateText(double bytesPerSecond) {
  if (bytesPerSecond >= 10000) return QStringLiteral("%1 KB/s").arg(bytesPerSecond / 1000, 0, 'f', 1);
  return QStringLiteral("%1 B/s").arg(bytesPerSecond, 0, 'f', 0);
}

QString PhaseText(board::TScreenPhase phase) {
  switch (phase) {
    case board::TScreenPhase::Waiting:
      return QStringLiteral("waiting for a picture");
    case board::TScreenPhase::Receiving:
      return QStringLiteral("receiving");
    case board::TScreenPhase::Complete:
      return QStringLiteral("complete");
    case board::TScreenPhase::CutOff:
      return QStringLiteral("cut off");
  }
  return {};
}

// A label above its control, which takes the label's text as its name.
QWidget* Labelled(const QString& caption, QWidget* control) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(caption, box);
  label->setBuddy(control);
  control->setAccessibleName(caption);
  layout->addWidget(label);
  layout->addWidget(control);
  return box;
}

}  // namespace

// FPanel is read once from the options here and sizes every image this window draws.
TPanelWindow::TPanelWindow(board::TVirtualBoard& board, board::TBoardScreen& screen, QWidget* parent)
    : QWidget(parent), FBoard(board), FScreen(screen), FPanel(board.Options().Panel) {
  setWindowTitle(QStringLiteral("lcdpic-board: %1 (%2)")
                     .arg(QString::fromStdString(board.PortPath()), SizeText(FPanel.Width, FPanel.Height)));
  View = new TPanelView(this);
  View->setAccessibleName(QStringLiteral("Panel"));

  PictureLabel = new QLabel(this);
  RateLabel = new QLabel(this);
  Progress = new TProgressBar(this);
  // Progress is kept in thousandths so that a large payload still moves the bar in fine steps.
  Progress->setRange(0, 1000);
  Progress->setValue(0);
  Stored = new QListWidget(this);
  Log = new QPlainTextEdit(this);
  Log->setReadOnly(true);
  Log->setMaximumBlockCount(static_cast<int>(board::TBoardScreen::kLogLines));
  Faults = new TFaultControls(board.Options(), board.PaceBaud(), this);
  // Each change to a fault control reaches the board at once, with the options and the pacing
  // together.
  Faults->OnChange = [this](const board::TBoardOptions& options, int paceBaud) {
    FBoard.SetOptions(options, paceBaud);
  };

  auto* side = new QVBoxLayout;
  side->addWidget(Labelled(QStringLiteral("Picture"), PictureLabel));
  side->addWidget(Labelled(QStringLiteral("Progress"), Progress));
  side->addWidget(Labelled(QStringLiteral("Rate"), RateLabel));
  side->addWidget(Labelled(QStringLiteral("Stored pictures"), Stored), 1);
  side->addWidget(Faults);

  auto* left = new QVBoxLayout;
  left->addWidget(View, 3);
  left->addWidget(Labelled(QStringLiteral("Log"), Log), 1);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 3);
  layout->addLayout(side, 1);

  // The picture number is kept in the item's UserRole data, so a click needs no parsing of the
  // item's text.
  connect(Stored, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ShowStored(item->data(Qt::UserRole).toInt()); });

  // Empty memory gives an all-black image at the panel's size until the first refresh.
  View->SetImage(panel::PanelImage({}, FPanel));
  // The board's thread asks for one refresh at a time by a byte on a pipe that
  // this thread watches, so no Qt object is touched from the board's thread.
  // The screen calls this under its lock, and the destructor takes the call
  // away under the same lock before the pipe closes.
  if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) == 0) {
    FWakeNotifier = new QSocketNotifier(FWake[0], QSocketNotifier::Read, this);
    connect(FWakeNotifier, &QSocketNotifier::activated, this, [this] {
      char bytes[64];
      // Drains every pending byte, because several wake-ups can pile up between two reads. The
      // non-blocking end makes read return once the pipe is empty, so a burst of wake-ups costs
      // one Refresh.
      while (read(FWake[0], bytes, sizeof bytes) > 0) {
      }
      Refresh();
    });
    FScreen.SetOnChange([fd = FWake[1]] {
      const char byte = 1;
      // If the pipe is full the write fails, but the bytes already in it still bring a refresh, so
      // the result can be dropped.
      [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    });
  }
  // If the pipe could not be made, later updates come only from calls to the public Refresh slot.
  Refresh();
  resize(1000, 640);
}

TPanelWindow::~TPanelWindow() {
  // Unhooks the board's thread first, so no write can reach a descriptor after it is closed. The
  // notifier is deleted before the read end it watches is closed.
  FScreen.SetOnChange({});
  delete FWakeNotifier;
  for (const int fd : FWake) {
    if (fd >= 0) ::close(fd);
  }
}

QImage TPanelWindow::PanelImage() const { return View->Image(); }

QStringList TPanelWindow::LogLines() const { return Log->toPlainText().split(QLatin1Char('\n')); }

void TPanelWindow::Refresh() {
  // One snapshot feeds all three parts, so the labels, the log and the list all show the same
  // moment.
  const board::TScreenState state = FScreen.Snapshot();
  ShowState(state);
  ShowLog(state);
  ShowStoredList(state.StoredNumbers);
  // A stop from outside (a signal) ends the window too; a hang-up or a line
  // error stays on show.
  if (state.LineEnded && state.LineEnd == board::TLineResult::TEnd::Stopped && isVisible()) close();
}

void TPanelWindow::ShowState(const board::TScreenState& state) {
  // Any change in the screen's Accepted count ends the stored-picture view.
  if (state.Accepted != FAcceptedSeen) {
    // A new picture is coming: back to the board's own.
    FAcceptedSeen = state.Accepted;
    FStoredShown = 0;
  }
  // While a stored picture is shown, board updates leave the view, label, progress and rate alone.
  if (FStoredShown != 0) return;
  View->SetImage(panel::PanelImage(state.Memory, state.Panel));
  if (state.Phase == board::TScreenPhase::Waiting) {
    PictureLabel->setText(PhaseText(state.Phase));
    RateLabel->clear();
    Progress->setValue(0);
    return;
  }
  PictureLabel->setText(QStringLiteral("number %1, %2, %3")
                            .arg(state.Number)
                            .arg(SizeText(state.Width, state.Height), PhaseText(state.Phase)));
  // An Expected of 0 counts as done. For example, 38400 of 153600 bytes (a 320x240 panel) gives
  // 250, a quarter of the bar.
  Progress->setValue(state.Expected == 0 ? 1000
                                         : static_cast<int>(1000.0 * static_cast<double>(state.Received) /
                                                            static_cast<double>(state.Expected)));
  Progress->setFormat(QStringLiteral("%1 of %2 bytes").arg(state.Received).arg(state.Expected));
  RateLabel->setText(RateText(state.BytesPerSecond));
}

void TPanelWindow::ShowLog(const board::TScreenState& state) {
  // The log is rebuilt only when its version moves, because each rebuild replaces the whole text.
  if (state.LogVersion == FLogVersion) return;
  FLogVersion = state.LogVersion;
  Log->setPlainText(state.Log.empty() ? QString()
                                      : QString::fromStdString([&] {
                                          std::string text;
                                          for (const auto& line : state.Log) text += line + '\n';
                                          // Drops the last newline so that no empty line ends the
                                          // log. An empty log never reaches this point.
                                          text.pop_back();
                                          return text;
                                        }()));
  Log->verticalScrollBar()->setValue(Log->verticalScrollBar()->maximum());
}

void TPanelWindow::ShowStoredList(const std::vector<int>& numbers) {
  // The whole list is compared, so any change in order or content rebuilds it, and an unchanged
  // list keeps its selection.
  if (numbers == FStoredNumbers) return;
  FStoredNumbers = numbers;
  Stored->clear();
  for (const int number : numbers) {
    auto* item = new QListWidgetItem(QStringLiteral("picture %1").arg(number), Stored);
    item->setData(Qt::UserRole, number);
  }
}

void TPanelWindow::ShowStored(int number) {
  const auto picture = FBoard.Board().Picture(number);
  // If the board gives no picture for this number, the window stays unchanged.
  if (!picture) return;
  FStoredShown = number;
  // The stored picture is drawn into panel memory first, so it appears as the panel would show it.
  View->SetImage(panel::PanelImage(board::DrawPicture(*picture, FPanel), FPanel));
  PictureLabel->setText(QStringLiteral("number %1, %2, stored")
                            .arg(number)
                            .arg(SizeText(picture->Width, picture->Height)));
  Progress->setValue(1000);
  // The payload size fills both places in the text, for example "2048 of 2048 bytes".
  Progress->setFormat(QStringLiteral("%1 of %1 bytes").arg(picture->Payload.size()));
  RateLabel->clear();
}

void TPanelWindow::closeEvent(QCloseEvent* event) {
  // Unhooks the screen's callback before the board is closed, then lets the close go ahead.
  FScreen.SetOnChange({});
  FBoard.Close();
  event->accept();
}

}  // namespace lcdpic::panel
