// The thread's last error, in the numbering the serial component's callers
// test for (a full writer queue is 1816, a port closed under a thread is 6).
// Every thread has its own value; platform calls that fail set it.
#pragma once

#include <cstdint>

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
void SetLastError(std::uint32_t code);

// The last-error code that stands for an errno value (EBADF is an invalid
// handle, ENOMEM not enough memory, EIO a device failure, ...).
std::uint32_t ErrorFromErrno(int errnum);

}  // namespace lcdpic::platform
