/*
 * Runs the reader side of an open port: Execute waits for carrier, line-error and ring events or
 * incoming bytes and posts each to the notification target, via HandleEvent for event masks and
 * Deliver for data. Both helpers return whether the loop may go on. A failing step posts
 * UM_REQUEST_HANGUP through PostHangup, except when the port handle was closed under it. The
 * receive side is purged however the loop ends.
 */
#include <array>
#include <cstring>
#include <utility>

#include "platform/last_error.h"
#include "serial/comm.h"
#include "serial/comm_threads.h"

namespace lcdpic::serial {

using platform::IoStatus;

TReadThread::TReadThread(platform::SerialDevice& port, const platform::Event& close_event,
                         platform::NotifyHandle notify_wnd)
    : FPortHandle(port), FCloseEvent(close_event), FNotifyWnd(std::move(notify_wnd)) {}

// Blocks until Execute returns, that is until the close event is set or a step fails.
TReadThread::~TReadThread() { Join(); }

// The notice carries the failure that ends the thread, for the operator.
void TReadThread::PostHangup(platform::OsError why) {
  platform::Message notice{UM_REQUEST_HANGUP, 0, 0, {}, std::move(why)};
  (void)FNotifyWnd.Post(std::move(notice));
}

void TReadThread::Execute() {
  if (!FPortHandle.SetMask(platform::kEvRlsd | platform::kEvErr | platform::kEvRing)) {
    PostHangup(platform::LastOsError());
  } else {
    std::array<std::uint8_t, kReadBlockSize> buffer{};
    while (!FCloseEvent.IsSet()) {
      const platform::ReadResult read = FPortHandle.ReadOrWaitEvent(buffer, FCloseEvent);
      bool go_on = false;
      switch (read.status) {
        case IoStatus::kDone:
          // A nonzero event mask wins; the byte count is used only when no event came.
          go_on = read.events != 0 ? HandleEvent(read.events) : Deliver(buffer.data(), read.count);
          break;
        case IoStatus::Closed:
        case IoStatus::kAborted:
          break;
        case IoStatus::Hangup:
          PostHangup(read.error);
          break;
        case IoStatus::Failed:
          // A port closed under the thread ends it quietly.
          if (!platform::HandleWasClosed(read.error)) {
            PostHangup(read.error);
          }
          break;
      }
      if (!go_on) {
        break;
      }
    }
  }
  (void)FPortHandle.Purge(platform::kPurgeRxAbort | platform::kPurgeRxClear);
}

bool TReadThread::Deliver(const std::uint8_t* data, std::size_t count) {
  if (count == 0) {
    return false;  // a read that ended empty ends the reader quietly
  }
  // One byte longer than the data and zero-filled: 5 bytes read give a 6-byte block ending in 0,
  // with the true count in wParam.
  platform::Block block(count + 1, 0);
  std::memcpy(block.data(), data, count);
  if (!FNotifyWnd.Post(UM_RECEIVE_DATA, count, 0, std::move(block))) {
    PostHangup(platform::LastOsError());
    return false;
  }
  return true;
}

bool TReadThread::HandleEvent(std::uint32_t mask) {
  bool result = false;
  if ((mask & platform::kEvErr) != 0) {
    std::uint32_t errors = 0;
    platform::OsError why;
    if (!FPortHandle.ClearError(&errors, &why)) {
      if (!platform::HandleWasClosed(why)) {
        PostHangup(std::move(why));
      }
      return false;
    }
    if (!FNotifyWnd.Post(UM_RECEIVE_ERROR, 0, static_cast<std::intptr_t>(errors))) {
      PostHangup(platform::LastOsError());
      return false;
    }
    result = true;
  }
  // An error and a modem change in one mask give two notices, error first.
  std::uint32_t modem = 0;
  if ((mask & platform::kEvRlsd) != 0) {
    modem += kModemCarrierDetect;
  }
  if ((mask & platform::kEvRing) != 0) {
    modem += kModemRing;
  }
  if (modem != 0) {
    if (!FNotifyWnd.Post(UM_MODEM_STATE, 0, static_cast<std::intptr_t>(modem))) {
      PostHangup(platform::LastOsError());
      return false;
    }
    result = true;
  }
  // A mask with none of the watched bits counts as a failure and ends the reader.
  if (!result) {
    PostHangup(platform::OsError{0, "WaitCommEvent", "an event of no watched kind"});
  }
  return result;
}

}  // namespace lcdpic::serial
