/*
 * Runs a download session on a thread of its own, driven by commands the owner posts and reporting
 * back as events through the sink. Each owner method puts a command in Posted under Mutex and
 * sends one notice to the thread's inbox. The thread's notify target runs TakePosted inside
 * whatever wait the thread is in. TakePosted either acts on a command at once (stop, answer, row
 * change, quit, or close while busy) or queues it in Waiting for Body's loop. During a run,
 * TSessionRun is the host that DownloadRun calls back: it loads each row's picture, turns progress
 * into events and blocks in Ask until the owner answers. The constructor returns once the device
 * and inbox exist, and the destructor posts Quit and joins.
 */
#include "download/board_session.h"

#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "pictures/file_info.h"
#include "pictures/load_error.h"
#include "platform/notify_target.h"
#include "platform/wait_until.h"
#include "serial/comm_device.h"

namespace lcdpic::download {

namespace {

// The one notice of the session's inbox: commands are waiting.
constexpr std::uint32_t kCommandsPosted = platform::kWmUser + 1;

// All other fields keep their defaults; callers fill in only what the kind needs.
TSessionEvent EventOf(TSessionEventKind kind) {
  TSessionEvent event;
  event.Kind = kind;
  return event;
}

}  // namespace

// A message to the session, as its owner posted it.
enum class TSessionCommandKind { Open, Close, TestLink, StartRun, Stop, StopAfterPicture, Answer, ChangeRow, Quit };

// One shape for every kind: Open reads Port, Baud and SendDelayMs; TestLink reads Code; StartRun
// reads Run; Answer reads Answer; ChangeRow reads Row, Number and Ticked.
struct TSessionCommand {
  explicit TSessionCommand(TSessionCommandKind kind) : Kind(kind) {}
  TSessionCommandKind Kind;
  std::string Port;
  std::int32_t Baud = 0;
  std::int32_t SendDelayMs = 0;
  std::uint8_t Code = 0;
  TRunRequest Run;
  TRetryAnswer Answer = TRetryAnswer::Cancel;
  int Row = -1;
  std::int32_t Number = 0;
  bool Ticked = false;
};

class TSessionRun;

struct TBoardSession::TState {
  TState(TSessionSink sink, TSessionLimits limits) : Sink(std::move(sink)), Limits(limits) {}

  void Post(TSessionCommand command);
  void Body(std::promise<void>& ready);
  void TakePosted();
  // Whether a command acts in the middle of what the session is doing
  // rather than waiting its turn.
  bool ActsAtOnce(TSessionCommandKind kind) const;
  void Act(const TSessionCommand& command);
  void ActOnWaitingHead();
  void Do(TSessionCommand& command);
  void OpenPort(const TSessionCommand& command);
  void TestLink(std::uint8_t code);
  void RunDownload(const TRunRequest& request);
  void Emit(TSessionEvent event) const { Sink(std::move(event)); }
  bool Stopped() const { return Stopping || Quit; }
  TSessionEvent LostEvent(TSessionEventKind kind) const;

  const TSessionSink Sink;
  const TSessionLimits Limits;

  // Shared with the owner, under Mutex.
  std::mutex Mutex;
  // Filled by Post on the owner's threads, emptied by TakePosted in one swap.
  std::deque<TSessionCommand> Posted;
  // Set by Body before the constructor returns; Post copies it under Mutex.
  platform::NotifyHandle Inbox;
  std::thread Thread;

  // The session's thread only.
  std::unique_ptr<serial::TCommDevice> Device;
  std::unique_ptr<platform::NotifyTarget> InboxTarget;
  // Commands waiting their turn, in posting order, for Body's loop.
  std::deque<TSessionCommand> Waiting;
  // True while Do runs a command; it decides whether Close acts at once and whether Quit also
  // stops what is under way.
  bool Busy = false;
  bool Quit = false;
  bool Stopping = false;
  bool StopAfterPicture = false;
  bool Asking = false;
  // Set by an Answer only while Asking is true, so an answer that arrives with no question out is
  // dropped.
  std::optional<TRetryAnswer> Answered;
  // Points at RunDownload's stack TSessionRun while a run is under way, null otherwise; ChangeRow
  // does nothing without it.
  TSessionRun* Run = nullptr;
};

// The run's host on the session's thread: rows from the request's source,
// everything the run tells turned into events, the retry question asked of
// the owner and waited for.
class TSessionRun final : public TDownloadHost {
 public:
  // The request belongs to the StartRun command that Body holds throughout RunDownload. Ticks
  // start from the rows' own; numbers start unset, so Number falls back to each row's.
  TSessionRun(TBoardSession::TState& session, const TRunRequest& request)
      : FSession(session), FRequest(request), FRows(*request.Rows) {
    const int count = FRows.Count();
    FTicked.resize(static_cast<std::size_t>(count));
    FNumbers.resize(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) FTicked[static_cast<std::size_t>(row)] = FRows.InitiallyTicked(row);
  }

  int RowCount() const override { return static_cast<int>(FTicked.size()); }
  bool IsTicked(int row) const override { return FTicked[static_cast<std::size_t>(row)]; }

  // Holds one loaded picture at a time: asking again for the same row returns it, and asking for
  // another row frees it first. Every refusal emits RowRefused and unticks the row, so later
  // passes pass over it.
  const pictures::TFileInfo* Entry(int row) const override {
    if (row == FLoadedRow) return FLoaded.get();
    Release();
    const TRunRow& at = Current(row);
    if (!at.Refusal.empty()) {
      TSessionEvent refused = Event(TSessionEventKind::RowRefused, row);
      refused.Refusal = TTurnRefusal::Unreadable;
      refused.Reason = at.Refusal;
      refused.RefusedName = at.RefusedName.empty() ? at.Path : at.RefusedName;
      FSession.Emit(std::move(refused));
      Untick(row);
      return nullptr;
    }
    if (at.NotAPicture) {
      TSessionEvent skipped = Event(TSessionEventKind::RowRefused, row);
      skipped.Refusal = TTurnRefusal::NotAPicture;
      skipped.RefusedName = at.Path;
      FSession.Emit(std::move(skipped));
      Untick(row);
      return nullptr;
    }
    // A row its facts say is no picture gives null quietly, with no event and its tick left as it
    // is.
    if (at.Facts && !at.Facts->IsPicture) return nullptr;
    TTurnLoad load = LoadPictureAtTurn(at.Path, FRequest.Panel, FRequest.Fit);
    // Called before the load's result is checked, so a changed file reports its new facts even
    // when it is refused.
    FollowFile(row, at, load);
    if (!load.Entry) {
      TSessionEvent refused = Event(TSessionEventKind::RowRefused, row);
      refused.Refusal = load.Refusal;
      refused.Reason = load.Reason;
      refused.Size = load.Size;
      refused.RefusedName = at.Path;
      FSession.Emit(std::move(refused));
      Untick(row);
      return nullptr;
    }
    FLoaded = std::move(load.Entry);
    FLoadedRow = row;
    return FLoaded.get();
  }

  // A number set by ChangeRow wins over the row's own.
  std::int32_t Number(int row) const override {
    const auto& changed = FNumbers[static_cast<std::size_t>(row)];
    return changed ? *changed : Current(row).Number;
  }
  void SetSending(bool on) override {
    FSending = on;
    // RunStarted goes out once per run object, so a second pass after a Skip does not send it
    // again.
    if (on && !FStarted) {
      FStarted = true;
      FSession.Emit(Event(TSessionEventKind::RunStarted, -1));
    }
  }
  // Turns false as soon as a stop or quit is seen, even while the run has sending on.
  bool Sending() const override { return FSending && !FSession.Stopped(); }
  void Focus(int) override {}
  void SetProgress(int row, int percent) override {
    TSessionEvent event = Event(TSessionEventKind::Percent, row);
    event.Percent = percent;
    FSession.Emit(std::move(event));
  }
  void Progress(int row, std::int32_t sent, std::int32_t total) override {
    TSessionEvent event = Event(TSessionEventKind::Progress, row);
    event.Sent = sent;
    event.Total = total;
    FSession.Emit(std::move(event));
  }
  void PictureStarting(int row, int attempt) override {
    TSessionEvent event = Event(TSessionEventKind::PictureStarting, row);
    event.Attempt = attempt;
    // The event shares the loaded picture rather than loading it again.
    event.Picture = FLoaded;
    FSession.Emit(std::move(event));
  }
  void PictureDone(int row) override {
    FSession.Emit(Event(TSessionEventKind::PictureDone, row));
    // Unticked so that a further pass does not send it again.
    Untick(row);
    Release();
    // Nothing of a picture is left to cut: the run ends here.
    if (FSession.StopAfterPicture) FSending = false;
  }

  // A retry on a port that is gone can never succeed, and one after a stop
  // was asked for is not wanted: the run ends without the question.
  bool AskRetry(int row, const pictures::TImgFile&, const protocol::TFailure& failure) override {
    if (FSession.Stopping || FSession.Quit) return false;
    if (FSession.Device->LineLost()) {
      FPortLost = true;
      GiveUp(row, failure);
      return false;
    }
    if (FSession.StopAfterPicture) {
      GiveUp(row, failure);
      return false;
    }
    const TRetryAnswer answer = Ask(row, failure);
    // True makes the run send the same picture again.
    if (answer == TRetryAnswer::Retry) return true;
    GiveUp(row, failure);
    // Skip frees the picture and flags FSkipped so RunDownload starts another pass; Cancel just
    // ends the run.
    if (answer == TRetryAnswer::Skip) {
      FSkipped = true;
      Untick(row);
      Release();
    }
    return false;
  }

  // A stop, or a stop after the picture asked for now, ends the run here:
  // no picture is in hand.
  void Pause() override {
    (void)platform::WaitUntil([this] { return FSession.Stopped() || FSession.StopAfterPicture; }, FRequest.PauseMs);
    // TakePosted runs during the wait above, so a stop-after-picture posted while pausing ends the
    // run before the next picture.
    if (FSession.StopAfterPicture) FSending = false;
  }

  void Change(int row, std::int32_t number, bool ticked) {
    // Rows outside the run are ignored, since a row list can change while commands are in flight.
    if (row < 0 || row >= RowCount()) return;
    FNumbers[static_cast<std::size_t>(row)] = number;
    FTicked[static_cast<std::size_t>(row)] = ticked;
  }

  // A picture given up with Skip ends one pass of the run; the next pass
  // goes on with the rows left.
  bool TakeSkipped() { return std::exchange(FSkipped, false); }
  bool PortLost() const { return FPortLost; }

 private:
  TSessionEvent Event(TSessionEventKind kind, int row) const {
    TSessionEvent event = EventOf(kind);
    event.Row = row;
    if (row >= 0) {
      event.Path = Current(row).Path;
      event.Number = Number(row);
    }
    return event;
  }

  const TRunRow& Current(int row) const {
    // Keeps one row; FRows.At is asked only when a different row is wanted. Mutable so the const
    // getters can refill it.
    if (row != FCurrentRow) {
      FCurrent = FRows.At(row);
      FCurrentRow = row;
    }
    return FCurrent;
  }

  void Untick(int row) const { FTicked[static_cast<std::size_t>(row)] = false; }

  void Release() const {
    FLoaded.reset();
    FLoadedRow = -1;
  }

  TRetryAnswer Ask(int row, const protocol::TFailure& failure) {
    TSessionEvent question = Event(TSessionEventKind::Question, row);
    question.Failure = failure;
    // Cleared before the question goes out, so only an answer to this question ends the wait.
    FSession.Answered.reset();
    FSession.Asking = true;
    FSession.Emit(std::move(question));
    (void)platform::WaitUntil([this] { return FSession.Answered.has_value() || FSession.Quit; }, platform::kInfinite);
    FSession.Asking = false;
    return FSession.Quit ? TRetryAnswer::Cancel : *FSession.Answered;
  }

  void GiveUp(int row, const protocol::TFailure& failure) {
    // On a lost port the event also carries LostEvent's PortLost, Open and Cause before the row's
    // fields are filled in.
    TSessionEvent failed = FPortLost ? FSession.LostEvent(TSessionEventKind::PictureFailed)
                                     : Event(TSessionEventKind::PictureFailed, row);
    failed.Row = row;
    failed.Path = Current(row).Path;
    failed.Number = Number(row);
    failed.Failure = failure;
    FSession.Emit(std::move(failed));
  }

  // A file changed since the snapshot: the owner learns what it is now.
  void FollowFile(int row, const TRunRow& at, const TTurnLoad& load) const {
    if (!at.Facts) return;
    const TFileStamp stamp = StampOf(at.Path);
    // An unchanged stamp with a good load has nothing new to say; a refusal forces a fresh look
    // even when the stamp matches.
    if (stamp == at.Facts->Stamp && load.Refusal == TTurnRefusal::None) return;
    try {
      // Facts come from the loaded entry when there is one, otherwise the file is read again.
      const TFileFacts now = load.Entry ? FactsOf(*load.Entry, stamp) : ReadFileFacts(at.Path);
      if (now == *at.Facts) return;
      TSessionEvent changed = Event(TSessionEventKind::RowFacts, row);
      changed.Facts = now;
      FSession.Emit(std::move(changed));
    } catch (const pictures::TLoadError&) {
      // Gone or unreadable: the refusal says why.
    }
  }

  TBoardSession::TState& FSession;
  const TRunRequest& FRequest;
  TRunRows& FRows;
  mutable std::vector<bool> FTicked;
  std::vector<std::optional<std::int32_t>> FNumbers;
  bool FSending = false;
  bool FStarted = false;
  bool FSkipped = false;
  bool FPortLost = false;
  mutable int FCurrentRow = -1;
  mutable TRunRow FCurrent;
  mutable int FLoadedRow = -1;
  mutable std::shared_ptr<const pictures::TFileInfo> FLoaded;
};

void TBoardSession::TState::Post(TSessionCommand command) {
  platform::NotifyHandle inbox;
  {
    std::lock_guard lock(Mutex);
    Posted.push_back(std::move(command));
    // Copied under the lock and posted outside it, so the owner never holds Mutex while notifying.
    inbox = Inbox;
  }
  // A refused notice (a full inbox) loses nothing: one is pending already.
  (void)inbox.Post(kCommandsPosted, 0, 0);
}

bool TBoardSession::TState::ActsAtOnce(TSessionCommandKind kind) const {
  switch (kind) {
    case TSessionCommandKind::Stop:
    case TSessionCommandKind::StopAfterPicture:
    case TSessionCommandKind::Answer:
    case TSessionCommandKind::ChangeRow:
    case TSessionCommandKind::Quit:
      return true;
    case TSessionCommandKind::Close:
      // While idle, Close waits its turn and Do closes the port.
      return Busy;
    case TSessionCommandKind::Open:
    case TSessionCommandKind::TestLink:
    case TSessionCommandKind::StartRun:
      break;
  }
  return false;
}

// Runs inside whatever wait the session's thread is in. A command that acts
// at once does so only when nothing posted before it still waits its turn,
// so a stop posted right after a run's start stops that run.
void TBoardSession::TState::TakePosted() {
  std::deque<TSessionCommand> posted;
  {
    std::lock_guard lock(Mutex);
    posted.swap(Posted);
  }
  for (TSessionCommand& command : posted) {
    // Example: while idle, StartRun and then Stop arrive in one batch. StartRun goes to Waiting,
    // and Stop sees a non-empty Waiting with Busy false, so it queues behind it. Once RunDownload
    // starts and calls ActOnWaitingHead, the Stop acts on that run.
    if (ActsAtOnce(command.Kind) && (Busy || Waiting.empty())) {
      Act(command);
    } else {
      Waiting.push_back(std::move(command));
    }
  }
}

void TBoardSession::TState::ActOnWaitingHead() {
  // Stops at the first command that must wait its turn; a Close at the head counts only while
  // busy.
  while (!Waiting.empty() && ActsAtOnce(Waiting.front().Kind)) {
    const TSessionCommand command = std::move(Waiting.front());
    Waiting.pop_front();
    Act(command);
  }
}

void TBoardSession::TState::Act(const TSessionCommand& command) {
  switch (command.Kind) {
    case TSessionCommandKind::Quit:
      // An idle Quit only sets the flag, which ends Body's loop.
      Quit = true;
      // Stopping purges what the port still holds: an idle session leaves
      // the last picture's bytes to the line.
      if (!Busy) break;
      [[fallthrough]];
    case TSessionCommandKind::Stop:
      Stopping = true;
      // Cuts off sending now, not just at the next check of Stopped().
      Device->StopSending();
      break;
    case TSessionCommandKind::StopAfterPicture:
      StopAfterPicture = true;
      break;
    case TSessionCommandKind::Answer:
      if (Asking) Answered = command.Answer;
      break;
    case TSessionCommandKind::ChangeRow:
      if (Run != nullptr) Run->Change(command.Row, command.Number, command.Ticked);
      break;
    case TSessionCommandKind::Close:
      // Only while busy: what is under way ends on the closed port.
      Stopping = true;
      Device->StopSending();
      Device->ClosePort();
      Emit(EventOf(TSessionEventKind::Closed));
      break;
    case TSessionCommandKind::Open:
    case TSessionCommandKind::TestLink:
    case TSessionCommandKind::StartRun:
      break;
  }
}

void TBoardSession::TState::Do(TSessionCommand& command) {
  switch (command.Kind) {
    case TSessionCommandKind::Open:
      OpenPort(command);
      break;
    case TSessionCommandKind::Close:
      Device->ClosePort();
      Emit(EventOf(TSessionEventKind::Closed));
      break;
    case TSessionCommandKind::TestLink:
      TestLink(command.Code);
      break;
    case TSessionCommandKind::StartRun:
      RunDownload(command.Run);
      break;
    default:
      Act(command);
      break;
  }
}

void TBoardSession::TState::OpenPort(const TSessionCommand& command) {
  TSessionEvent opened = EventOf(TSessionEventKind::Opened);
  // Settings are applied only to a closed port; opening one already open keeps the port's current
  // settings.
  if (!Device->PortOpen()) {
    Device->SetBaudRate(command.Baud);
    Device->SetSendDelay(command.SendDelayMs);
    Device->SetPortName(command.Port);
  }
  opened.Ok = Device->OpenPort(command.Port);
  opened.Open = Device->LastOpen();
  Emit(std::move(opened));
}

void TBoardSession::TState::TestLink(std::uint8_t code) {
  // Cleared so that a stop acted on earlier does not end this test; stops queued behind it act now
  // through ActOnWaitingHead.
  Stopping = false;
  ActOnWaitingHead();
  TSessionEvent tested = EventOf(TSessionEventKind::LinkTested);
  // The test ends early once a stop or quit is acted on during its waits.
  tested.Failure = RunLinkTest(*Device, code, [this] { return Stopped(); }, Limits.LinkTest);
  tested.Open = Device->LastOpen();
  if (tested.Failure.Kind == protocol::TFailureKind::PortLost || Device->PortLost()) {
    tested.Cause = Device->LineError();
    tested.PortLost = Device->PortLost();
  }
  Emit(std::move(tested));
}

void TBoardSession::TState::RunDownload(const TRunRequest& request) {
  Stopping = false;
  // Both stop flags are reset per run, for the same reason as in TestLink.
  StopAfterPicture = false;
  TSessionRun run(*this, request);
  Run = &run;
  ActOnWaitingHead();
  TRunSettings settings;
  settings.PortOpen = Device->PortOpen();
  settings.LinkTested = request.LinkTested;
  settings.WaitBack = request.WaitBack;
  settings.SendLen = request.PacketBytes;
  settings.AckLimitMs = request.AckLimitMs;
  TRunResult result = DownloadRun(*Device, run, settings);
  // A picture given up (Skip) ends a pass; the next goes on with the rest.
  while (result == TRunResult::Cancelled && run.TakeSkipped() && !Stopped() && !run.PortLost()) {
    result = DownloadRun(*Device, run, settings);
    if (result == TRunResult::NothingTicked) result = TRunResult::Finished;
  }
  // A cancel caused by a stop is reported as Stopped.
  if (Stopped() && result == TRunResult::Cancelled) result = TRunResult::Stopped;
  Run = nullptr;
  TSessionEvent ended = run.PortLost() ? LostEvent(TSessionEventKind::RunEnded) : EventOf(TSessionEventKind::RunEnded);
  ended.Kind = TSessionEventKind::RunEnded;
  ended.Result = result;
  Emit(std::move(ended));
}

TSessionEvent TBoardSession::TState::LostEvent(TSessionEventKind kind) const {
  TSessionEvent lost = EventOf(kind);
  lost.PortLost = true;
  lost.Open = Device->LastOpen();
  lost.Cause = Device->LineError();
  return lost;
}

void TBoardSession::TState::Body(std::promise<void>& ready) {
  // Made on this thread so that its notices arrive here.
  Device = std::make_unique<serial::TCommDevice>(std::string(), false);
  // Made now, so that its notices are this thread's.
  (void)Device->GetComm();
  // A zero limit leaves the device's own default.
  if (Limits.StallMs != 0) Device->SetStallLimitMs(Limits.StallMs);
  if (Limits.HangupSettleMs != 0) Device->SetHangupSettleMs(Limits.HangupSettleMs);
  Device->OnPortLost = [this] { Emit(LostEvent(TSessionEventKind::PortLost)); };
  Device->OnLineError = [this](std::uint32_t errors) {
    TSessionEvent event = EventOf(TSessionEventKind::LineError);
    event.LineErrors = errors;
    Emit(std::move(event));
  };
  // Every notice to the inbox runs TakePosted.
  InboxTarget = platform::NotifyTarget::Create([this](platform::Message&) { TakePosted(); });
  {
    std::lock_guard lock(Mutex);
    // If the target could not be made, Inbox stays empty and the loop below never runs.
    if (InboxTarget) Inbox = InboxTarget->Handle();
  }
  // Only now does the constructor go on, once the inbox can receive posts.
  ready.set_value();
  while (!Quit && InboxTarget) {
    (void)platform::WaitUntil([this] { return Quit || !Waiting.empty(); }, platform::kInfinite);
    while (!Quit && !Waiting.empty()) {
      TSessionCommand command = std::move(Waiting.front());
      Waiting.pop_front();
      Busy = true;
      Do(command);
      Busy = false;
    }
  }
  // Cleared first, so nothing is emitted while the device is torn down.
  Device->OnPortLost = nullptr;
  Device->OnLineError = nullptr;
  Device.reset();
  InboxTarget.reset();
}

TBoardSession::TBoardSession(TSessionSink sink, TSessionLimits limits)
    : FState(std::make_unique<TState>(std::move(sink), limits)) {
  std::promise<void> ready;
  std::future<void> started = ready.get_future();
  // ready lives on the constructor's stack; the wait below keeps it alive until Body has set it.
  FState->Thread = std::thread([this, &ready] { FState->Body(ready); });
  started.wait();
}

TBoardSession::~TBoardSession() {
  // Quit acts at once, and a busy session is stopped as well; the join waits for Body to finish.
  FState->Post(TSessionCommand(TSessionCommandKind::Quit));
  FState->Thread.join();
}

void TBoardSession::Open(std::string port, std::int32_t baud, std::int32_t sendDelayMs) {
  TSessionCommand command(TSessionCommandKind::Open);
  command.Port = std::move(port);
  command.Baud = baud;
  command.SendDelayMs = sendDelayMs;
  FState->Post(std::move(command));
}

void TBoardSession::Close() { FState->Post(TSessionCommand(TSessionCommandKind::Close)); }

void TBoardSession::TestLink(std::uint8_t code) {
  TSessionCommand command(TSessionCommandKind::TestLink);
  command.Code = code;
  FState->Post(std::move(command));
}

void TBoardSession::StartRun(TRunRequest request) {
  TSessionCommand command(TSessionCommandKind::StartRun);
  command.Run = std::move(request);
  FState->Post(std::move(command));
}

void TBoardSession::Stop() { FState->Post(TSessionCommand(TSessionCommandKind::Stop)); }

void TBoardSession::StopAfterPicture() { FState->Post(TSessionCommand(TSessionCommandKind::StopAfterPicture)); }

void TBoardSession::Answer(TRetryAnswer answer) {
  TSessionCommand command(TSessionCommandKind::Answer);
  command.Answer = answer;
  FState->Post(std::move(command));
}

void TBoardSession::ChangeRow(int row, std::int32_t number, bool ticked) {
  TSessionCommand command(TSessionCommandKind::ChangeRow);
  command.Row = row;
  command.Number = number;
  command.Ticked = ticked;
  FState->Post(std::move(command));
}

}  // namespace lcdpic::download
