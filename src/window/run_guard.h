// Set for the whole of a download run, from its start until it has returned.
// The stop action clears sfSending, which enables the controls again while
// the interrupted transfer is still finishing inside the run (up to one
// acknowledgement wait). Until the run has returned, whatever would free the
// rows or entries it walks, start a second run, take its port away, replace
// the list or close the window checks this guard and leaves things as they
// are.
#pragma once

namespace lcdpic::window {

class TRunGuard {
 public:
  bool Active() const { return FActive; }

  // Holds the guard for one run.
  class TScope {
   public:
    explicit TScope(TRunGuard& guard) : FGuard(guard) { FGuard.FActive = true; }
    ~TScope() { FGuard.FActive = false; }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    TRunGuard& FGuard;
  };

 private:
  bool FActive = false;
};

}  // namespace lcdpic::window
