// File streams on Windows: the wide API with the UTF-8 name converted, so
// any file name opens; reads at an offset through the system's positioned
// ReadFile. The handle is kept in the stream's int, as the system promises
// handles fit in 32 bits.
#include <algorithm>
#include <cstdint>

#include "pictures/file_stream.h"
#include "pictures/load_error.h"
#include "platform/os_error_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::pictures {
namespace {

HANDLE AsHandle(int value) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value)); }

[[noreturn]] void ThrowSystem(const std::string& fileName, DWORD code) {
  throw OpenError(fileName, platform::SystemErrorText(code));
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName) : FFileName(fileName) {
  // Backup semantics, so that a folder opens and is then refused by name.
  HANDLE file = CreateFileW(platform::WideFromUtf8(fileName).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystem(FFileName, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    const DWORD code = ::GetLastError();
    CloseHandle(file);
    ThrowSystem(FFileName, code);
  }
  // Only a file on a disk has a size to read up to; a folder or a device
  // under a picture's name is refused now rather than read forever.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    ThrowSystem(FFileName, ERROR_DIRECTORY);
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    throw NotAFileError(FFileName);
  }
  FSize = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  FHandle = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

TFileStream::~TFileStream() {
  if (FHandle != -1) CloseHandle(AsHandle(FHandle));
}

std::int32_t TFileStream::Size32() const {
  if (FSize > INT32_MAX) ThrowSystem(FFileName, ERROR_FILE_TOO_LARGE);
  return static_cast<std::int32_t>(FSize);
}

std::size_t TFileStream::ReadFileAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  constexpr std::size_t kMostPerRead = 1u << 30;
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const auto ask = static_cast<DWORD>(std::min(count - done, kMostPerRead));
    if (!ReadFile(AsHandle(FHandle), buffer + done, ask, &got, &where)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      ThrowSystem(FFileName, code);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace lcdpic::pictures
