// The thread's last error, in the system's numbering on Windows and the same
// numbering on POSIX (a full thread queue is 1816, a closed handle 6). Every
// thread has its own value; platform calls that fail set it, and beside it
// the failure in full (the call, the system's code and its text), so the
// reason survives where a call's interface keeps only a boolean. The layers
// above read it for a reason at most, never to decide what to do: a call
// whose refusal matters returns it (TryPostThreadMessage, ClearError).
#pragma once

#include <cstdint>
#include <string>

#include "platform/os_error.h"

namespace lcdpic::platform {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorOperationAborted = 995;
inline constexpr std::uint32_t kErrorIoPending = 997;
inline constexpr std::uint32_t kErrorInvalidWindowHandle = 1400;
inline constexpr std::uint32_t kErrorTimeout = 1460;
inline constexpr std::uint32_t kErrorInvalidThreadId = 1444;
inline constexpr std::uint32_t kErrorNotEnoughQuota = 1816;

std::uint32_t GetLastError();
// Sets the code alone: LastOsError() then tells the code's own text.
void SetLastError(std::uint32_t code);
// Sets the code and the failure behind it.
void SetLastError(std::uint32_t code, OsError why);

// The failure behind the thread's last error: what the failing call left
// with SetLastError(code, why), or, when the code was set alone, the code
// with its text. Empty while the last error is kErrorSuccess.
OsError LastOsError();

// Words for a last-error code: the system's own text on Windows, ours for
// the codes this layer sets on POSIX.
std::string LastErrorText(std::uint32_t code);

// The last-error code that stands for an errno value (EBADF is an invalid
// handle, ENOMEM not enough memory, EIO a device failure, ...).
std::uint32_t ErrorFromErrno(int errnum);

}  // namespace lcdpic::platform
