// WriteFileAtomically on Windows: a temporary file beside the target (same
// volume, so the move is one step), written whole and flushed to the disk,
// then moved over the target with write-through, which returns only once
// the move is on the disk. Names go to the wide API as UTF-16.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "download/list_file.h"
#include "platform/os_error_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::download {
namespace {

constexpr int kTempNameTries = 100;

[[noreturn]] void ThrowSaveError(const std::string& path, DWORD code) {
  throw std::runtime_error("Cannot save file \"" + path + "\". " + platform::SystemErrorText(code));
}

// A new file beside the target; the name is ours alone (CREATE_NEW).
HANDLE CreateTemp(const std::string& path, std::wstring& tempPath) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    tempPath = platform::WideFromUtf8(path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                                      std::to_string(attempt));
    HANDLE file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// ERROR_SUCCESS or the code of the failing step; the file is closed.
DWORD FillTemp(HANDLE file, std::span<const std::uint8_t> bytes) {
  DWORD error = ERROR_SUCCESS;
  std::size_t done = 0;
  while (error == ERROR_SUCCESS && done < bytes.size()) {
    DWORD wrote = 0;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file, bytes.data() + done, ask, &wrote, nullptr)) error = ::GetLastError();
    done += wrote;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = ::GetLastError();
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = ::GetLastError();
  return error;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::wstring tempPath;
  HANDLE file = CreateTemp(path, tempPath);
  if (file == INVALID_HANDLE_VALUE) ThrowSaveError(path, ::GetLastError());
  DWORD error = FillTemp(file, bytes);
  if (error == ERROR_SUCCESS &&
      !MoveFileExW(tempPath.c_str(), platform::WideFromUtf8(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    DeleteFileW(tempPath.c_str());
    ThrowSaveError(path, error);
  }
}

}  // namespace lcdpic::download
