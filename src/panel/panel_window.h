// The panel window of `lcdpic-board --show`, titled with the virtual port and
// the panel size: the panel as it shows the last picture (rows appear as
// its payload arrives), that picture's number, size and progress with the
// rate, the stored pictures by number (a click shows one), a short log of
// the line, and the fault modes. Closing the window closes the board, which
// unregisters its port.
//
// Threads: the window lives on the GUI thread. The board's thread only
// changes the screen (under its lock) and writes one byte to a wake pipe;
// the window then reads a snapshot here. Nothing else crosses.
#pragma once

#include <QWidget>

#include "board/board_screen.h"
#include "board/virtual_board.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSocketNotifier;

namespace lcdpic::panel {

class TFaultControls;
class TPanelView;
class TProgressBar;

class TPanelWindow : public QWidget {
  Q_OBJECT

 public:
  TPanelWindow(board::TVirtualBoard& board, board::TBoardScreen& screen, QWidget* parent = nullptr);
  ~TPanelWindow() override;

  // The panel exactly as shown, at its own size.
  QImage PanelImage() const;
  // The stored picture on show, 0 while the board's last picture is shown.
  int StoredShown() const { return FStoredShown; }
  QStringList LogLines() const;

  TPanelView* View = nullptr;
  QLabel* PictureLabel = nullptr;
  QLabel* RateLabel = nullptr;
  TProgressBar* Progress = nullptr;
  QListWidget* Stored = nullptr;
  QPlainTextEdit* Log = nullptr;
  TFaultControls* Faults = nullptr;

 public slots:
  // Takes a snapshot of the screen and shows it.
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowStored(int number);
  void ShowState(const board::TScreenState& state);
  void ShowLog(const board::TScreenState& state);
  void ShowStoredList(const std::vector<int>& numbers);

  board::TVirtualBoard& FBoard;
  board::TBoardScreen& FScreen;
  protocol::TLcdSize FPanel;
  int FStoredShown = 0;
  std::uint64_t FAcceptedSeen = 0;
  std::uint64_t FLogVersion = 0;
  std::vector<int> FStoredNumbers;
  int FWake[2] = {-1, -1};
  QSocketNotifier* FWakeNotifier = nullptr;
};

}  // namespace lcdpic::panel
