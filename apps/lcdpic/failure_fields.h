// A command's failure as fields of a --json event, so that a script can act
// on the kind without reading the English: the kind's name, its text, the
// details that kind has (bytes sent, the limit that ran out, the codes of a
// wrong echo) and the system's reason when there was one.
#pragma once

#include <nlohmann/json.hpp>

#include "protocol/failure.h"

namespace lcdpic::cli {

// "no_ack", "wrong_echo", "port_lost", ...
const char* FailureKindName(protocol::TFailureKind kind);

// Adds "kind", "error" and the kind's own fields to `event`.
void AddFailureFields(nlohmann::ordered_json& event, const protocol::TFailure& failure);

}  // namespace lcdpic::cli
