/*
 * Sets up a board on POSIX, either on a pseudo-terminal or on an existing serial device. The
 * pseudo-terminal can keep the slave held open and can register it under a port name, in which
 * case the registered link becomes the path the tool opens. Start builds a fresh board and line
 * over the board's end and folds every watcher's handlers into one handler per event. It then runs
 * the line on its own thread. Other threads reach the running line only through the atomic
 * FRunningLine, which is how stops and option changes get in. When the thread ends it records the
 * result, closes the board's end on a hang-up, tells the watchers and marks the board ended.
 * Close, which the destructor also runs, stops the thread, unregisters the port and closes every
 * descriptor.
 */
#include "board/virtual_board.h"

#include <fcntl.h>
#include <unistd.h>

#include "board/board_port.h"
#include "platform/pty.h"
#include "serial/port_list.h"

namespace lcdpic::board {

namespace {

// Returns null so the factories can end with `return Fail(...)`; error may be null when the caller
// wants no details.
std::unique_ptr<TVirtualBoard> Fail(TLineSetupError* error, std::string what, platform::OsError os) {
  if (error != nullptr) *error = {std::move(what), std::move(os)};
  return nullptr;
}

// Each event goes to every watcher that handles it.
template <typename TOwner, typename... TArgs>
std::function<void(TArgs...)> FanOut(const std::vector<TVirtualBoardEvents>& watchers,
                                     std::function<void(TArgs...)> TOwner::*member) {
  // Only the handlers that are set are copied, at the time InstallDispatch runs, so a Watch after
  // Start does not reach the running board.
  std::vector<std::function<void(TArgs...)>> handlers;
  for (const auto& watcher : watchers) {
    if (watcher.*member) handlers.push_back(watcher.*member);
  }
  // With no handler at all, the event stays empty, just as if nobody had watched it.
  if (handlers.empty()) return {};
  return [handlers = std::move(handlers)](TArgs... args) {
    for (const auto& handler : handlers) handler(args...);
  };
}

}  // namespace

std::unique_ptr<TVirtualBoard> TVirtualBoard::OnPty(const TPtyLineSettings& settings,
                                                    TLineSetupError* error) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<TVirtualBoard> board(new TVirtualBoard());
  platform::OsError os;
  board->FPty = platform::Pty::Open(false, &os);
  // On any failed step the half-built board is destroyed on return, and its destructor's Close
  // releases whatever was already opened.
  if (!board->FPty) return Fail(error, "a pseudo-terminal", os);
  const std::string& slave = board->FPty->SlavePath();
  if (settings.HoldSlave) {
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal; O_CLOEXEC keeps
    // child processes from inheriting the holder.
    board->FSlaveHolder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (board->FSlaveHolder < 0) return Fail(error, slave, platform::CaptureErrno("open"));
  }
  board->FPortPath = slave;
  if (!settings.Name.empty()) {
    board->FRegistration = serial::VirtualPortRegistration::Create(settings.Name, slave, &os);
    if (!board->FRegistration) return Fail(error, "the port name " + settings.Name, os);
    // With a registration, the tool opens the link; otherwise it opens the slave path set above.
    board->FPortPath = board->FRegistration->LinkPath().string();
  }
  return board;
}

std::unique_ptr<TVirtualBoard> TVirtualBoard::OnDevice(const std::string& path, std::uint32_t baud,
                                                       TLineSetupError* error) {
  std::unique_ptr<TVirtualBoard> board(new TVirtualBoard());
  platform::OsError os;
  board->FDevice = TBoardPort::Open(path, baud, &os);
  if (!board->FDevice) return Fail(error, path, os);
  board->FPortPath = path;
  return board;
}

TVirtualBoard::~TVirtualBoard() { Close(); }

int TVirtualBoard::BoardFd() const {
  // A device takes precedence; -1 means neither a device nor a pseudo-terminal is open.
  if (FDevice) return FDevice->Fd();
  return FPty ? FPty->MasterFd() : -1;
}

void TVirtualBoard::Watch(TVirtualBoardEvents events) { FWatchers.push_back(std::move(events)); }

void TVirtualBoard::InstallDispatch() {
  TBoardEvents& events = FBoard->Events;
  events.OnFrame = FanOut(FWatchers, &TVirtualBoardEvents::OnFrame);
  events.OnIgnored = FanOut(FWatchers, &TVirtualBoardEvents::OnIgnored);
  events.OnReply = FanOut(FWatchers, &TVirtualBoardEvents::OnReply);
  events.OnPicture = FanOut(FWatchers, &TVirtualBoardEvents::OnPicture);
  events.OnAbandoned = FanOut(FWatchers, &TVirtualBoardEvents::OnAbandoned);
  events.OnHangUp = FanOut(FWatchers, &TVirtualBoardEvents::OnHangUp);
  events.OnAccepted = FanOut(FWatchers, &TVirtualBoardEvents::OnAccepted);
  events.OnRefused = FanOut(FWatchers, &TVirtualBoardEvents::OnRefused);
  events.OnPayload = FanOut(FWatchers, &TVirtualBoardEvents::OnPayload);
  // Overruns are the line's event, not the board's, so this must run after FLine exists.
  FLine->OnOverrun = FanOut(FWatchers, &TVirtualBoardEvents::OnOverrun);
}

TBoard& TVirtualBoard::Start(const TBoardOptions& options, int paceBaud) {
  {
    std::lock_guard lock(FOptionsLock);
    FOptions = options;
    FPaceBaud = paceBaud;
  }
  // Until now Board() returned the placeholder built with default options; from here on it returns
  // this board.
  FBoard = std::make_unique<TBoard>(options);
  FLine = std::make_unique<TBoardLine>(BoardFd(), *FBoard, paceBaud);
  InstallDispatch();
  // Published only after dispatch is installed and before the thread starts, so RequestStop and
  // SetOptions from other threads find a complete line.
  FRunningLine = FLine.get();
  FThread = std::thread([this] { Serve(); });
  return *FBoard;
}

void TVirtualBoard::Serve() {
  // Blocks on the board's thread until a stop, the hang-up fault or a line error.
  FResult = FLine->Run();
  // Closing our end is what the tool sees as the line going dead.
  if (FResult.End == TLineResult::TEnd::HungUp) CloseBoardEnd();
  // OnLineEnd is not part of the board's events, so it is called here directly for each watcher
  // that set it.
  for (const auto& watcher : FWatchers) {
    if (watcher.OnLineEnd) watcher.OnLineEnd(FResult);
  }
  // Set only after every watcher has been told, so Ended() returning true means OnLineEnd has run.
  FEnded = true;
}

void TVirtualBoard::CloseBoardEnd() {
  if (FDevice) FDevice->Close();
  if (FPty) FPty->CloseMaster();
}

void TVirtualBoard::RequestStop() {
  // Before Start or after Close the pointer is null and nothing happens.
  if (TBoardLine* line = FRunningLine.load()) line->Stop();
}

TLineResult TVirtualBoard::Wait() {
  if (FThread.joinable()) FThread.join();
  return FResult;
}

void TVirtualBoard::Close() {
  Stop();
  // The thread has been joined by Stop above, so no other thread can reach the line from here on.
  FRunningLine = nullptr;
  // Unregistered first, so nobody is shown a port whose line is gone.
  FRegistration.reset();
  if (FSlaveHolder >= 0) {
    close(FSlaveHolder);
    FSlaveHolder = -1;
  }
  CloseBoardEnd();
}

TBoardOptions TVirtualBoard::Options() const {
  std::lock_guard lock(FOptionsLock);
  return FOptions;
}

int TVirtualBoard::PaceBaud() const {
  std::lock_guard lock(FOptionsLock);
  return FPaceBaud;
}

void TVirtualBoard::SetOptions(const TBoardOptions& options, int paceBaud) {
  {
    std::lock_guard lock(FOptionsLock);
    // The panel is kept as started, whatever the new options hold.
    const protocol::TLcdSize panel = FOptions.Panel;
    FOptions = options;
    FOptions.Panel = panel;
    FPaceBaud = paceBaud;
  }
  TBoardLine* line = FRunningLine.load();
  if (line == nullptr) return;
  // Runs on the board's thread between bytes, so the board and the pacing never change in the
  // middle of one; the options are captured by value.
  line->Post([this, line, options, paceBaud] {
    FBoard->SetOptions(options);
    line->SetPaceBaud(paceBaud);
  });
}

}  // namespace lcdpic::board
