// How the port runs while a picture goes out, for as long as this object
// lives: the board's single-byte acknowledgements are handed over as they
// arrive instead of gathered under the line's 20 ms read interval, and the
// port's reader and writer share one core with the thread that waits for
// the acknowledgements (see platform/core_affinity.h). Afterwards the
// gathering is back for the link test's echo, and every thread may run
// where it could before.
#pragma once

#include "platform/core_affinity.h"
#include "serial/comm_device.h"

namespace lcdpic::serial {

class TTransferLine {
 public:
  explicit TTransferLine(TCommDevice& device);
  ~TTransferLine();
  TTransferLine(const TTransferLine&) = delete;
  TTransferLine& operator=(const TTransferLine&) = delete;

  // Again after the port was opened under the transfer: a port opened anew
  // starts with the line profile's gathering.
  void Reapply();

 private:
  TCommDevice& FDevice;
  platform::CoreMask FCallerCores;
  platform::CoreMask FCore;
};

}  // namespace lcdpic::serial
