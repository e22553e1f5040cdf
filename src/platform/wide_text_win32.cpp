/*
 * Converts between UTF-8 and UTF-16 with the Windows code page calls, each in two passes: the
 * first asks for the output length, the second fills a string of exactly that size.
 */
#include "platform/wide_text_win32.h"

#include "platform/windows_api.h"

namespace lcdpic::platform {

std::wstring WideFromUtf8(std::string_view text) {
  // Empty input returns empty without calling the system.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), wide);
  return out;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace lcdpic::platform
