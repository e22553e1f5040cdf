// List records hold a file's name as the system's 8-bit text. On Windows
// that is the system's default ANSI code page (GBK on a Chinese system), the
// bytes the older tool wrote and reads; on Linux a name already is bytes and
// passes as it is. Inside, names are UTF-8 (see utf8_path.h), so a record's
// bytes are converted once where they are read and once where written.
#pragma once

#include <string>
#include <string_view>

namespace lcdpic::platform {

struct TAnsiText {
  std::string Text;   // the converted text, when Error is empty
  std::string Error;  // why the text has no form in the other encoding
};

// The bytes `utf8` has in the system's 8-bit text. A character the code
// page cannot hold exactly is an Error naming it: a stand-in ("?", or a
// look-alike letter) would name another file, or none.
TAnsiText AnsiFromUtf8(std::string_view utf8);
// The UTF-8 of bytes in the system's 8-bit text; bytes that are no text of
// the code page are an Error.
TAnsiText Utf8FromAnsi(std::string_view ansi);

}  // namespace lcdpic::platform
