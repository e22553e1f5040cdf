#include "platform/ansi_text.h"

namespace lcdpic::platform {

// A Linux name is bytes: what a list holds is the name, whatever its encoding.

TAnsiText AnsiFromUtf8(std::string_view utf8) { return {std::string(utf8), {}}; }

TAnsiText Utf8FromAnsi(std::string_view ansi) { return {std::string(ansi), {}}; }

}  // namespace lcdpic::platform
