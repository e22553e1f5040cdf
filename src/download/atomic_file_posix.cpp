// Staged outputs on POSIX: a temporary file in the target's folder (so
// that rename stays within one file system and replaces the target in one
// step), written whole, fsync'ed, then renamed over the target. The target
// is the file that symbolic links lead to, never the link itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "download/staged_file.h"

namespace lcdpic::download {

namespace {

constexpr int kTempNameTries = 100;
// Links followed before giving up with the system's "Too many levels of
// symbolic links", as the system itself does.
constexpr int kMostLinks = 40;

[[noreturn]] void ThrowSaveError(const std::string& path, const std::string& reason) {
  throw std::runtime_error("Cannot save file \"" + path + "\". " + reason);
}

[[noreturn]] void ThrowSaveError(const std::string& path, int error) { ThrowSaveError(path, std::strerror(error)); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the symbolic link at `link` leads, relative to the link's folder.
std::string LinkTarget(const std::string& link, const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n < 0) ThrowSaveError(path, errno);
  target.resize(static_cast<std::size_t>(n));
  if (target.empty() || target.front() == '/') return target;
  return FolderOf(link) + "/" + target;
}

// The administrator may write any file, so the mode is asked as well.
void RefuseReadOnly(const std::string& path, const std::string& target, const struct stat& info) {
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) ThrowSaveError(path, errno);
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowSaveError(path, EACCES);
}

// Inputs that cannot be looked at (gone, say) cannot be replaced either.
void RefuseInputs(const std::string& path, const std::string& target, std::span<const std::string> inputs) {
  struct stat output {};
  if (::stat(target.c_str(), &output) != 0) return;  // a new file is no input
  for (const std::string& input : inputs) {
    struct stat info {};
    if (::stat(input.c_str(), &info) == 0 && info.st_dev == output.st_dev && info.st_ino == output.st_ino) {
      ThrowSaveError(path, std::string(kReplacesInputText) + " \"" + input + "\"");
    }
  }
}

// The file that the save replaces: the path itself, or the file its links
// lead to, which need not exist yet. Anything but a regular file there is
// refused: a rename over a FIFO or a device would put a file in its place.
std::string SaveTarget(const std::string& path) {
  std::string target = path;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;  // a new file; a missing folder fails when it is written
      ThrowSaveError(path, errno);
    }
    if (S_ISREG(info.st_mode)) {
      RefuseReadOnly(path, target, info);
      return target;
    }
    if (S_ISDIR(info.st_mode)) ThrowSaveError(path, EISDIR);
    if (!S_ISLNK(info.st_mode)) ThrowSaveError(path, "Not a regular file");
    if (links == kMostLinks) ThrowSaveError(path, ELOOP);
    target = LinkTarget(target, path);
  }
}

// A new file beside the target; the name is ours alone (O_EXCL).
int CreateTemp(const std::string& path, std::string& tempPath) {
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0 or the errno of the failing call.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A replaced file keeps its permissions; a new one gets the umask's.
void KeepModeOf(const std::string& path, int fd) {
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

// 0 or the errno of the failing step; the temporary file is closed.
int FillTemp(int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
  KeepModeOf(path, fd);
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The rename is on the disk only once its folder is; a failure here leaves
// the new file in place, so it is not reported.
void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TStagedFile StageFile(const std::string& path, std::span<const std::uint8_t> bytes,
                      std::span<const std::string> inputs) {
  TStagedFile file{path, SaveTarget(path), {}};
  RefuseInputs(path, file.Target, inputs);
  const int fd = CreateTemp(file.Target, file.Temp);
  if (fd < 0) ThrowSaveError(path, errno);
  if (const int error = FillTemp(fd, file.Target, bytes); error != 0) {
    ::unlink(file.Temp.c_str());
    ThrowSaveError(path, error);
  }
  return file;
}

void PlaceStagedFile(const TStagedFile& file) {
  if (::rename(file.Temp.c_str(), file.Target.c_str()) != 0) {
    const int error = errno;
    ::unlink(file.Temp.c_str());
    ThrowSaveError(file.Path, error);
  }
  SyncFolder(file.Target);
}

void DiscardStagedFile(const TStagedFile& file) noexcept { ::unlink(file.Temp.c_str()); }

}  // namespace lcdpic::download
