/*
 * Builds the text front ends show for a failure: the system's words as "call: text", then those
 * words in brackets after the caller's description.
 */
#include "platform/status.h"

namespace lcdpic::platform {

std::string SystemWords(const OsError& cause) {
  if (!cause) return {};
  if (cause.call.empty()) return cause.text;
  return cause.call + ": " + cause.text;
}

std::string Describe(const std::string& what, const OsError& cause) {
  const std::string words = SystemWords(cause);
  return words.empty() ? what : what + " (" + words + ")";
}

}  // namespace lcdpic::platform
