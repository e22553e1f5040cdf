// How a status is told: the tool's words for its kind, then the system's own
// words for the failure behind it, in one order wherever it is shown.
#include "protocol/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/status.h"
#include "serial/comm.h"

namespace lcdpic::protocol {
namespace {

// A PortLost failure whose cause carries the system error code, the failing call and its text.
TFailure Lost(platform::OsError cause) { return {TFailureKind::PortLost, std::move(cause)}; }

// The limit is set so the text shows a known number, here "within 1000 ms".
TFailure NoEcho() {
  TFailure none{TFailureKind::NoEcho};
  none.LimitMs = 1000;
  return none;
}

struct TDescribeCase {
  const char* Name;
  std::string Described;
  std::string Expected;
};

// Each Described string is built when the array is made, so a throw or crash points at the case's
// construction rather than the comparison.
TEST(Describe, PutsTheKindFirstAndTheSystemsWordsInBrackets) {
  const TDescribeCase cases[] = {
      {"success", TFailure{}.Text(), ""},
      {"a kind with no system failure behind it", NoEcho().Text(),
       "no reply to the link test within 1000 ms"},
      {"a kind with the call and the system's text", Lost({EIO, "read", "Input/output error"}).Text(),
       "the port was lost (read: Input/output error)"},
      {"the system's text without a call", Lost({ENOENT, "", "No such file or directory"}).Text(),
       "the port was lost (No such file or directory)"},
      {"the serial component's own words for an open failure",
       platform::Describe(serial::OpenErrorText(serial::TOpenError::NoReader),
                          {EAGAIN, "pthread_create", "Resource temporarily unavailable"}),
       "不能产生读进程! (pthread_create: Resource temporarily unavailable)"},
      {"the bracket alone, for a front end's own words", platform::Describe("", {EIO, "write", "Input/output error"}),
       " (write: Input/output error)"},
  };
  for (const TDescribeCase& c : cases) {
    // The case name goes into the failure message, since one loop covers all cases.
    EXPECT_EQ(c.Described, c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace lcdpic::protocol
