// Windows failures as OsError: the Win32 error code and the system's own
// text for it (FormatMessageW, in the system's language, as UTF-8).
#pragma once

#include <cstdint>
#include <string>

#include "platform/os_error.h"

namespace lcdpic::platform {

// The system's text for a Win32 error code, without the trailing line break.
std::string SystemErrorText(std::uint32_t code);

// Captures the calling thread's GetLastError() for `call`.
OsError CaptureLastError(const char* call);

// An OsError for `code` at `call`; also makes `code` the thread's last error.
OsError ErrorAt(std::uint32_t code, const char* call);

// Keeps the system's last error of the failed `call` as the thread's last
// failure (LastOsError), code and words; false, for the caller to return.
bool KeepLastError(const char* call);

// A refusal of our own at `call`: sets `code` with its system text beside
// it; false, for the caller to return.
bool Refuse(std::uint32_t code, const char* call);

}  // namespace lcdpic::platform
