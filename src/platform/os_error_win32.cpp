/*
 * Captures failures on Windows in two forms. C runtime calls give errno with its strerror_s text.
 * Win32 calls give their code with FormatMessageW's text, converted to UTF-8. KeepLastError and
 * Refuse record an OsError as the thread's last failure and return false, so a failing function
 * can end with their call. ErrorAt instead hands the OsError back and sets the code through
 * ::SetLastError. HandleWasClosed reads `number` as a Win32 code, so it matches only errors
 * captured from GetLastError or ErrorAt.
 */
#include "platform/os_error_win32.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/last_error.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::platform {

OsError CaptureErrno(const char* call) {
  const int number = errno;
  char buffer[256];
  // When strerror_s fails, the buffer's content is not relied on, and the text stays empty.
  if (strerror_s(buffer, sizeof buffer, number) != 0) buffer[0] = '\0';
  return OsError{number, call, buffer};
}

int CaptureErrnoTo(OsError* error, const char* call) {
  const int number = errno;
  if (error != nullptr) {
    *error = CaptureErrno(call);
  }
  return number;
}

std::string SystemErrorText(std::uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // System texts end in a period and a line break. Trimming them lets the text sit inside a longer
  // message, and an unknown code falls back to "error N".
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  if (wide.empty()) return "error " + std::to_string(code);
  return Utf8FromWide(wide);
}

bool HandleWasClosed(const OsError& error) {
  return static_cast<DWORD>(error.number) == ERROR_INVALID_HANDLE;
}

OsError CaptureLastError(const char* call) {
  const DWORD code = ::GetLastError();
  return OsError{static_cast<int>(code), call, SystemErrorText(code)};
}

bool KeepLastError(const char* call) {
  OsError why = CaptureLastError(call);
  const auto code = static_cast<std::uint32_t>(why.number);
  SetLastError(code, std::move(why));
  return false;
}

bool Refuse(std::uint32_t code, const char* call) {
  SetLastError(code, OsError{static_cast<int>(code), call, SystemErrorText(code)});
  return false;
}

OsError ErrorAt(std::uint32_t code, const char* call) {
  ::SetLastError(code);
  return OsError{static_cast<int>(code), call, SystemErrorText(code)};
}

}  // namespace lcdpic::platform
