#include "protocol/cmd_base.h"

#include <algorithm>

#include "platform/process_messages.h"
#include "platform/ticks.h"
#include "serial/comm.h"
#include "serial/comm_device.h"
#include "serial/comm_threads.h"

namespace lcdpic::protocol {

TCmdBase::TCmdBase(serial::TCommDevice& Device) : FDevice(Device) {
  FDevice.GetComm()->OnSendDataEmpty = [this](serial::TComm* Sender) { DoSendEmpty(Sender); };
  FDevice.OnReply = [this](serial::TComm* Sender, const std::uint8_t* Buffer,
                           std::uint16_t BufferLength) { DoReceive(Sender, Buffer, BufferLength); };
}

// Both handlers are cleared even when a later command has replaced them:
// the handler of a freed command must never be reachable, and the device
// holds only one of each.
TCmdBase::~TCmdBase() {
  FDevice.OnReply = nullptr;
  FDevice.GetComm()->OnSendDataEmpty = nullptr;
}

void TCmdBase::DoReceive(serial::TComm*, const std::uint8_t* Buffer, std::uint16_t BufferLength) {
  const std::size_t length = std::min<std::size_t>(BufferLength, FReply.size());
  if (length > 0) std::copy_n(Buffer, length, FReply.begin());
}

void TCmdBase::DoSendEmpty(serial::TComm*) {}

bool TCmdBase::Execute() {
  return FDevice.SendBytes(FFrame, static_cast<std::int32_t>(FFrame.size()));
}

bool TCmdBase::WriterAlive() {
  const serial::TWriteThread* writer = FDevice.GetComm()->WriteThread();
  return writer != nullptr && !writer->Finished();
}

// The flag is tested again after each sleep: once the writer is idle, the
// board's reply to what it wrote belongs to the acknowledgement wait that
// follows, and a late wake-up from the sleep must not hand it to this wait,
// after which it would be overwritten and the next wait would time out.
bool TCmdBase::WaitUntilDrained() {
  serial::TComm* comm = FDevice.GetComm();
  while (!comm->FSendEmpty.load()) {
    if (!WriterAlive()) return false;
    platform::Sleep(kDrainPollMs);
    if (comm->FSendEmpty.load()) break;
    platform::ProcessMessages();
  }
  return WriterAlive();
}

}  // namespace lcdpic::protocol
