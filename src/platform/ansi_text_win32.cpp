#include "platform/ansi_text.h"

#include <cstdio>

#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

namespace {

std::string CodePageText() { return "the system's code page " + std::to_string(GetACP()); }

// UTF-16 of `text` in `codePage`, false when its bytes are no text of it.
bool WideOf(UINT codePage, std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) == length;
}

// The code page's bytes for `wide`, false when a character had to be
// replaced. The UTF-8 code page takes no replacement flags and replaces
// nothing.
bool AnsiOf(std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL replaced = FALSE;
  BOOL* replacedOut = utf8 ? nullptr : &replaced;
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, replacedOut);
  if (length == 0 || replaced) return false;
  bytes.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, bytes.data(), length, nullptr, replacedOut);
  return !replaced;
}

// The first character of `wide` the code page cannot hold, as "X" (U+XXXX).
std::string FirstUnheld(std::wstring_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair = i + 1 < wide.size() && IS_HIGH_SURROGATE(wide[i]) && IS_LOW_SURROGATE(wide[i + 1]);
    const std::wstring_view character = wide.substr(i, pair ? 2 : 1);
    std::string bytes;
    if (AnsiOf(character, bytes)) {
      if (pair) ++i;
      continue;
    }
    const unsigned long code =
        pair ? 0x10000UL + ((character[0] - 0xD800UL) << 10) + (character[1] - 0xDC00UL) : character[0];
    char number[16];
    std::snprintf(number, sizeof number, "U+%04lX", code);
    // Appended piece by piece: GCC 12 warns of an overlap that is not
    // there in the chained form.
    std::string text(1, '"');
    text += Utf8FromWide(character);
    text += "\" (";
    text += number;
    text += ')';
    return text;
  }
  return "a character";
}

}  // namespace

TAnsiText AnsiFromUtf8(std::string_view utf8) {
  std::wstring wide;
  if (!WideOf(CP_UTF8, utf8, wide)) return {{}, "the text is not UTF-8"};
  TAnsiText out;
  if (!AnsiOf(wide, out.Text)) out.Error = CodePageText() + " cannot hold " + FirstUnheld(wide);
  return out;
}

TAnsiText Utf8FromAnsi(std::string_view ansi) {
  std::wstring wide;
  if (!WideOf(CP_ACP, ansi, wide)) return {{}, "its bytes are no text of " + CodePageText()};
  return {Utf8FromWide(wide), {}};
}

}  // namespace lcdpic::platform
