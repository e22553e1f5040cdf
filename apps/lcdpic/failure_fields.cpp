/*
 * Turns a protocol failure into fields of a JSON event. FailureKindName maps each kind to a fixed
 * snake_case name. AddFailureFields writes that name, the failure's own text, the details its kind
 * carries and, when one was recorded, the system's cause. Callers build the event's leading fields
 * first and pass it in, so in the ordered object these fields follow theirs.
 */
#include "failure_fields.h"

namespace lcdpic::cli {

const char* FailureKindName(protocol::TFailureKind kind) {
  using protocol::TFailureKind;
  switch (kind) {
    case TFailureKind::None: return "none";
    case TFailureKind::NotOpen: return "not_open";
    case TFailureKind::NoPicture: return "no_picture";
    case TFailureKind::NoAck: return "no_ack";
    case TFailureKind::StrayByte: return "stray_byte";
    case TFailureKind::ExtraAck: return "extra_ack";
    case TFailureKind::PortLost: return "port_lost";
    case TFailureKind::LineStalled: return "line_stalled";
    case TFailureKind::NotLeft: return "not_left";
    case TFailureKind::NoEcho: return "no_echo";
    case TFailureKind::WrongEcho: return "wrong_echo";
    case TFailureKind::Stopped: return "stopped";
  }
  // Reached only by a value outside the listed enumerators; such a value is named "none".
  return "none";
}

void AddFailureFields(nlohmann::ordered_json& event, const protocol::TFailure& failure) {
  using protocol::TFailureKind;
  event["kind"] = FailureKindName(failure.Kind);
  event["error"] = failure.Text();
  // NoAck writes its limit and then falls through to share ExtraAck's fields, so a NoAck event has
  // limit_ms before sent and total.
  switch (failure.Kind) {
    case TFailureKind::NoAck:
      event["limit_ms"] = failure.LimitMs;
      [[fallthrough]];
    case TFailureKind::ExtraAck:
      event["sent"] = failure.Sent;
      event["total"] = failure.Total;
      // For these two kinds "bytes" appears only when there are some, while StrayByte below always
      // writes it, even empty.
      if (!failure.Bytes.empty()) event["bytes"] = failure.Bytes;
      break;
    case TFailureKind::StrayByte:
      event["sent"] = failure.Sent;
      event["total"] = failure.Total;
      event["byte"] = failure.Byte;
      event["bytes"] = failure.Bytes;
      break;
    case TFailureKind::LineStalled:
    case TFailureKind::NoEcho:
      event["limit_ms"] = failure.LimitMs;
      break;
    case TFailureKind::NotLeft:
      event["unsent"] = failure.Unsent;
      event["limit_ms"] = failure.LimitMs;
      break;
    case TFailureKind::WrongEcho:
      event["echoed"] = failure.Byte;
      event["expected"] = failure.Expected;
      break;
    case TFailureKind::None:
    case TFailureKind::NotOpen:
    case TFailureKind::NoPicture:
    case TFailureKind::PortLost:
    case TFailureKind::Stopped:
      break;
  }
  // The cause object is added only when the cause tests true; its "errno" field takes the cause's
  // number.
  if (failure.Cause) {
    event["cause"] = {{"call", failure.Cause.call}, {"errno", failure.Cause.number}, {"text", failure.Cause.text}};
  }
}

}  // namespace lcdpic::cli
