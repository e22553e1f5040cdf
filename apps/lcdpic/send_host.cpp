/*
 * Turns the board session's events into report calls, retry answers and a tally. Handle marks a
 * row as reached when its turn comes, forwards the event to the report, and answers the retry
 * question through the session. It keeps the attempt number of the latest PictureStarting for the
 * Question and PictureFailed events that follow. Handle returns false at RunEnded, so the caller's
 * loop stops, and Summary then reads the counters.
 */
#include "send_host.h"

#include <iostream>

#include "board_link.h"
#include "interrupts.h"

namespace lcdpic::cli {

using download::TSessionEventKind;

TSendHost::TSendHost(TSendReport& report, THostSettings settings, int rows)
    : FReport(report), FSettings(settings), FReached(static_cast<std::size_t>(rows), false) {}

TPictureJob TSendHost::Job(const download::TSessionEvent& event) const {
  // The board gets the number's low 8 bits; the report names what it gets.
  return {event.Path, event.Number & 0xFF, FSettings.PictureBytes};
}

bool TSendHost::Handle(const download::TSessionEvent& event, download::TBoardSession& session) {
  // A row counts as reached whether its picture started or the row was refused, so NotTried counts
  // only rows the run never got to.
  const bool turn = event.Kind == TSessionEventKind::PictureStarting || event.Kind == TSessionEventKind::RowRefused;
  if (turn && event.Row >= 0 && event.Row < static_cast<int>(FReached.size())) {
    FReached[static_cast<std::size_t>(event.Row)] = true;
  }
  switch (event.Kind) {
    case TSessionEventKind::PictureStarting:
      FAttempt = event.Attempt;
      FReport.Start(Job(event), event.Attempt);
      break;
    case TSessionEventKind::Progress:
      FReport.Progress(Job(event), event.Sent, event.Total);
      break;
    case TSessionEventKind::PictureDone:
      FReport.Done(Job(event), FSettings.Checking);
      ++FSent;
      break;
    case TSessionEventKind::RowRefused:
      // A non-picture refused without a reason is only noted on standard error and not counted;
      // any other refusal is reported and counted as failed.
      if (event.Refusal == download::TTurnRefusal::NotAPicture && event.Reason.empty()) {
        std::cerr << "skipped (not a picture): " << event.RefusedName << '\n';
      } else {
        FReport.Refused(event.RefusedName, event.Reason);
        ++FFailed;
      }
      break;
    case TSessionEventKind::Question: {
      // A picture cut short by Ctrl-C is neither retried nor counted as
      // failed.
      if (Interrupted()) {
        session.Answer(download::TRetryAnswer::Cancel);
        break;
      }
      // FAttempt starts at 1. With Retries 2, attempts 1 and 2 are retried and attempt 3 is
      // skipped, so there are three tries in all.
      const bool again = FAttempt <= FSettings.Retries;
      FReport.Failed(Job(event), FAttempt, again, event.Failure);
      session.Answer(again ? download::TRetryAnswer::Retry : download::TRetryAnswer::Skip);
      break;
    }
    case TSessionEventKind::PictureFailed:
      // Nothing more can go out on a line that went away.
      if (event.PortLost) {
        FPortLost = true;
        FLostText = PortLostText(event.Open.Path, event.Cause);
        FReport.Failed(Job(event), FAttempt, false, event.Failure);
      }
      // A failure during an interrupt is not counted, unless the port went away.
      if (!Interrupted() || event.PortLost) ++FFailed;
      break;
    case TSessionEventKind::LineError:
      FReport.LineError(event.LineErrors);
      break;
    case TSessionEventKind::RunEnded:
      return false;
    default:
      break;
  }
  return true;
}

int TSendHost::NotTried() const {
  int count = 0;
  for (const bool reached : FReached) count += reached ? 0 : 1;
  return count;
}

TSendSummary TSendHost::Summary(int refused, bool interrupted) const {
  TSendSummary summary;
  summary.Sent = FSent;
  summary.Failed = refused + FFailed;
  summary.NotTried = NotTried();
  // With checking off, every sent picture is unconfirmed; with it on, none is.
  summary.Unconfirmed = FSettings.Checking ? 0 : FSent;
  summary.Interrupted = interrupted;
  return summary;
}

}  // namespace lcdpic::cli
