// Staged outputs on Windows: a temporary file beside the target (same
// volume, so the move is one step), written whole and flushed to the disk,
// then moved over the target with write-through, which returns only once
// the move is on the disk. Names go to the wide API as UTF-16. A folder is
// refused before anything is written; a symbolic link is followed and the
// file it leads to replaced, so the link stays a link.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "download/staged_file.h"
#include "platform/os_error_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::download {
namespace {

constexpr int kTempNameTries = 100;

[[noreturn]] void ThrowSaveError(const std::string& path, const std::string& reason) {
  throw std::runtime_error("Cannot save file \"" + path + "\". " + reason);
}

[[noreturn]] void ThrowSaveError(const std::string& path, DWORD code) {
  ThrowSaveError(path, platform::SystemErrorText(code));
}

// The file that the save replaces: the path itself, or the file a link
// there leads to. A link whose file is missing is replaced itself.
std::wstring SaveTarget(const std::string& path) {
  std::wstring target = platform::WideFromUtf8(path);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return target;  // a new file, or a missing folder
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    HANDLE file = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      std::wstring final(32768, L'\0');
      const DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED);
      CloseHandle(file);
      if (length > 0 && length < final.size()) {
        final.resize(length);
        target = final;
        attributes = GetFileAttributesW(target.c_str());
      }
    }
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) return target;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowSaveError(path, ERROR_DIRECTORY);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) ThrowSaveError(path, ERROR_ACCESS_DENIED);
  return target;
}

// The volume and index that name one file however its path is written;
// false when it cannot be opened (a new file is no input).
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& identity) {
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  return known;
}

void RefuseInputs(const std::string& path, const std::wstring& target, std::span<const std::string> inputs) {
  BY_HANDLE_FILE_INFORMATION output{};
  if (!FileIdentity(target, output)) return;
  for (const std::string& input : inputs) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (FileIdentity(platform::WideFromUtf8(input), info) &&
        info.dwVolumeSerialNumber == output.dwVolumeSerialNumber && info.nFileIndexHigh == output.nFileIndexHigh &&
        info.nFileIndexLow == output.nFileIndexLow) {
      ThrowSaveError(path, std::string(kReplacesInputText) + " \"" + input + "\"");
    }
  }
}

// A new file beside the target; the name is ours alone (CREATE_NEW).
HANDLE CreateTemp(const std::wstring& target, std::wstring& tempPath) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    tempPath = target + platform::WideFromUtf8(".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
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

TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::span<const std::string> inputs) {
  const std::wstring target = SaveTarget(path);
  RefuseInputs(path, target, inputs);
  std::wstring tempPath;
  HANDLE file = CreateTemp(target, tempPath);
  if (file == INVALID_HANDLE_VALUE) ThrowSaveError(path, ::GetLastError());
  if (const DWORD error = FillTemp(file, bytes); error != ERROR_SUCCESS) {
    DeleteFileW(tempPath.c_str());
    ThrowSaveError(path, error);
  }
  return {path, platform::Utf8FromWide(target), platform::Utf8FromWide(tempPath)};
}

void PlaceStagedFile(const TStagedFile& file) {
  const std::wstring temp = platform::WideFromUtf8(file.Temp);
  if (!MoveFileExW(temp.c_str(), platform::WideFromUtf8(file.Target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    DeleteFileW(temp.c_str());
    ThrowSaveError(file.Path, error);
  }
}

void DiscardStagedFile(const TStagedFile& file) noexcept {
  DeleteFileW(platform::WideFromUtf8(file.Temp).c_str());
}

}  // namespace lcdpic::download
