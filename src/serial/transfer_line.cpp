#include "serial/transfer_line.h"

#include "serial/comm.h"

namespace lcdpic::serial {

TTransferLine::TTransferLine(TCommDevice& device)
    : FDevice(device), FCallerCores(platform::CallerCores()), FCore(platform::CallerCurrentCore()) {
  // Without a known set to return to, the caller is not moved at all.
  if (FCallerCores.Empty() || !platform::SetCallerCores(FCore)) FCore = {};
  Reapply();
}

TTransferLine::~TTransferLine() {
  FDevice.SetImmediateReplies(false);
  if (FCore.Empty()) return;
  FDevice.GetComm()->SetThreadCores(FCallerCores);
  (void)platform::SetCallerCores(FCallerCores);
}

void TTransferLine::Reapply() {
  FDevice.SetImmediateReplies(true);
  if (!FCore.Empty()) FDevice.GetComm()->SetThreadCores(FCore);
}

}  // namespace lcdpic::serial
