#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "platform/last_error.h"
#include "platform/thread_queue.h"
#include "platform/wait.h"
#include "serial/comm.h"
#include "serial/comm_threads.h"

namespace lcdpic::serial {

using platform::IoStatus;

TWriteThread::TWriteThread(platform::SerialDevice& port, const platform::Event& close_event,
                           platform::Event& abort_event, platform::NotifyHandle notify_wnd,
                           std::atomic<bool>& send_empty_flag, std::mutex& send_empty_lock)
    : FPortHandle(port),
      FCloseEvent(close_event),
      FAbortEvent(abort_event),
      FNotifyWnd(std::move(notify_wnd)),
      FSendEmptyFlag(send_empty_flag),
      FSendEmptyLock(send_empty_lock) {}

TWriteThread::~TWriteThread() { Join(); }

// The notice carries the failure that ends the thread, for the operator.
void TWriteThread::PostHangup(platform::OsError why) {
  platform::Message notice{UM_REQUEST_HANGUP, 0, 0, {}, std::move(why)};
  (void)FNotifyWnd.Post(std::move(notice));
}

// The queue was found empty (and the flag set): announce it once, then
// sleep until a request, the close event or the line going away.
TWriteThread::TIdleOutcome TWriteThread::IdlePass(bool& announce_idle) {
  if (announce_idle && !FNotifyWnd.Post(UM_SEND_EMPTY, 0, 0)) {
    PostHangup(platform::LastOsError());
    return TIdleOutcome::End;
  }
  announce_idle = false;
  const platform::Waitable items[] = {FCloseEvent.AsWaitable(), FPortHandle.HangupWaitable()};
  switch (platform::MsgWaitForMultipleObjects(items, platform::kInfinite)) {
    case 0:
      return TIdleOutcome::End;
    case 1:
      // The line is gone; the reader reports it, and nothing can be written.
      return TIdleOutcome::End;
    case 2:
      return TIdleOutcome::NewInput;
    default:
      PostHangup(platform::LastOsError());
      return TIdleOutcome::End;
  }
}

void TWriteThread::Execute() {
  bool announce_idle = true;
  for (;;) {
    platform::Message request;
    bool taken = false;
    {
      // Finding the queue empty and saying so is one step for WriteBlock,
      // which queues a block and clears the flag under the same lock.
      const std::lock_guard<std::mutex> emptying(FSendEmptyLock);
      taken = platform::PeekMessage(&request);
      if (!taken) FSendEmptyFlag.store(true);
    }
    if (!taken) {
      if (IdlePass(announce_idle) == TIdleOutcome::End) {
        break;
      }
      continue;
    }
    if (FCloseEvent.IsSet()) {
      break;  // the request is dropped unwritten
    }
    if (request.message == UM_WRITE_BLOCK) {
      if (!WriteOut(request.block, request.wParam)) {
        break;
      }
      // The flag is set when the queue is next found empty: another block
      // may wait in it already.
      announce_idle = true;
    } else if (request.message == UM_ABORT_WRITE) {
      // The stop has reached its place in the queue: blocks queued after it
      // are written in full again.
      FAbortEvent.Reset();
      announce_idle = true;
      (void)FNotifyWnd.Post(UM_SEND_EMPTY, 0, 0);
    }
  }
  // Ended by a failure, nothing more can go out; on a close the component
  // decides whether the output queue is let go or thrown away.
  if (!FCloseEvent.IsSet()) {
    (void)FPortHandle.Purge(platform::kPurgeTxAbort | platform::kPurgeTxClear);
  }
  // Closed before the flag is set, so that no block can be accepted after
  // it and then wait for a writer that is gone.
  CloseQueue();
  FSendEmptyFlag.store(true);
}

bool TWriteThread::WriteOut(const platform::Block& block, std::size_t length) {
  // The block carries one spare zero byte after the data.
  const std::size_t size = std::min(length, block.empty() ? 0 : block.size() - 1);
  const platform::WriteResult written =
      FPortHandle.Write(std::span<const std::uint8_t>(block.data(), size), FCloseEvent, &FAbortEvent);
  switch (written.status) {
    case IoStatus::kAborted:
      FAbortEvent.Reset();
      return true;  // the rest of the block is given up, the line stays usable
    case IoStatus::kDone:
      if (written.count != length) {
        // A short write is a failure; the rest is not retried.
        PostHangup(platform::OsError{0, "write", "only " + std::to_string(written.count) + " of " +
                                                     std::to_string(length) + " bytes written"});
        return false;
      }
      return true;
    case IoStatus::Closed:
      return false;
    case IoStatus::Hangup:
      PostHangup(written.error);
      return false;
    case IoStatus::Failed:
      if (!platform::HandleWasClosed(written.error)) {
        PostHangup(written.error);
      }
      return false;
  }
  return false;
}

}  // namespace lcdpic::serial
