// The core's one error type: a result with a kind the caller tests (an enum
// of the layer that knows what went wrong) and the system's failure behind
// it, when there was one. Every layer from the serial component up returns
// these; the front ends decide what the operator sees, in their words for
// the kind followed by the system's own, both from Describe.
#pragma once

#include <string>
#include <utility>

#include "platform/os_error.h"

namespace lcdpic::platform {

// Kind{} (the enum's first value, its "None") means success.
template <typename TKind>
struct TStatus {
  TStatus() = default;
  // A status of a kind, its cause filled in after: {TOpenError::NoReader}.
  TStatus(TKind kind, OsError cause = {})  // NOLINT(google-explicit-constructor)
      : Kind(kind), Cause(std::move(cause)) {}

  TKind Kind{};
  // The system's failure behind the kind: the call, its code and the
  // system's own text. Empty when the kind is ours alone (a refusal with no
  // system call behind it, a board that did not answer).
  OsError Cause;

  bool Ok() const { return Kind == TKind{}; }
  // True on success, as the boolean results these replaced.
  explicit operator bool() const { return Ok(); }
};

// The system's words for a failure, in the one order every front end shows
// them: "call: text", the text alone when the call is not known, empty for
// no failure.
std::string SystemWords(const OsError& cause);

// What went wrong followed by the system's words in brackets, "the port was
// lost (read: Input/output error)", or `what` alone when there is no cause;
// with an empty `what`, the bracket alone with its leading space.
std::string Describe(const std::string& what, const OsError& cause);

}  // namespace lcdpic::platform
