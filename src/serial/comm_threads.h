// The two threads of an open port. Both are made suspended by
// TComm::OpenComm, given the port, the close event and the notification
// target (the writer also TComm::FSendEmpty), and resumed reader first. Both
// end soon after the close event is signalled, or on a failure; a thread that
// ended on a failure stays ended until the port is closed and opened again.
//
// Reader thread: reads up to kReadBlockSize bytes at a time and posts each
// block with UM_RECEIVE_DATA; line errors as UM_RECEIVE_ERROR, carrier and
// ring changes as UM_MODEM_STATE; any other failure posts UM_REQUEST_HANGUP,
// carrying the failure (Message::error), and ends the thread. The writer's
// hang-up notice carries its write's failure the same way.
//
// Writer thread: takes UM_WRITE_BLOCK and UM_ABORT_WRITE from its queue in
// order, writes each block whole (a short write is a failure; a block given
// up on the abort event is not), sets FSendEmpty once it finds its queue
// empty (never while a block waits in it), and posts UM_SEND_EMPTY on its
// first idle pass after a block or a stop request, and for the stop request.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "platform/event.h"
#include "platform/notify_target.h"
#include "platform/os_error.h"
#include "platform/serial_device.h"
#include "platform/thread.h"

namespace lcdpic::serial {

inline constexpr std::size_t kReadBlockSize = 1024;

class TReadThread : public platform::Thread {
 public:
  TReadThread(platform::SerialDevice& port, const platform::Event& close_event,
              platform::NotifyHandle notify_wnd);
  ~TReadThread() override;

 protected:
  void Execute() override;

 private:
  bool HandleEvent(std::uint32_t mask);
  bool Deliver(const std::uint8_t* data, std::size_t count);
  void PostHangup(platform::OsError why);

  platform::SerialDevice& FPortHandle;
  const platform::Event& FCloseEvent;
  platform::NotifyHandle FNotifyWnd;
};

class TWriteThread : public platform::Thread {
 public:
  TWriteThread(platform::SerialDevice& port, const platform::Event& close_event,
               platform::Event& abort_event, platform::NotifyHandle notify_wnd,
               std::atomic<bool>& send_empty_flag, std::mutex& send_empty_lock);
  ~TWriteThread() override;

 protected:
  void Execute() override;

 private:
  enum class TIdleOutcome { NewInput, End };
  TIdleOutcome IdlePass(bool& announce_idle);
  bool WriteOut(const platform::Block& block, std::size_t length);
  void PostHangup(platform::OsError why);

  platform::SerialDevice& FPortHandle;
  const platform::Event& FCloseEvent;
  platform::Event& FAbortEvent;
  platform::NotifyHandle FNotifyWnd;
  std::atomic<bool>& FSendEmptyFlag;
  std::mutex& FSendEmptyLock;  // see TComm::FSendEmptyLock
};

}  // namespace lcdpic::serial
