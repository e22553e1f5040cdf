// The command line's side of the board session's run: the report shows
// each picture's start, progress and end, --retries answers the retry
// question (a picture that fails for good is given up and the run goes on
// with the next), and the tally makes the summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "download/board_session.h"
#include "send_report.h"

namespace lcdpic::cli {

struct THostSettings {
  int Retries = 0;
  std::int32_t PictureBytes = 0;  // what each picture puts on the line
  bool Checking = true;           // the board acknowledges what it gets
};

class TSendHost {
 public:
  TSendHost(TSendReport& report, THostSettings settings, int rows);

  // One event of the run, on the main thread; the retry question is
  // answered through `session`. False once the run has ended.
  bool Handle(const download::TSessionEvent& event, download::TBoardSession& session);

  int Sent() const { return FSent; }
  int Failed() const { return FFailed; }
  // The summary so far, `refused` files added to the failed.
  TSendSummary Summary(int refused, bool interrupted) const;
  // The line went away during a picture; the run could not go on.
  bool PortLost() const { return FPortLost; }
  const std::string& LostText() const { return FLostText; }

 private:
  TPictureJob Job(const download::TSessionEvent& event) const;
  // Pictures still to go whose turn never came.
  int NotTried() const;

  TSendReport& FReport;
  THostSettings FSettings;
  bool FPortLost = false;
  std::string FLostText;
  int FAttempt = 1;
  int FSent = 0;
  int FFailed = 0;
  std::vector<bool> FReached;  // per row: its turn came
};

}  // namespace lcdpic::cli
