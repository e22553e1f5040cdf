#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "pictures/file_stream.h"
#include "pictures/load_error.h"

namespace lcdpic::pictures {

TFileStream::TFileStream(const std::string& fileName) : FFileName(fileName) {
  // Non-blocking, so that a FIFO or a device under a picture's name cannot
  // hold the open (and the window) until someone writes to it; reads of a
  // regular file are not affected by the flag.
  FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (FHandle < 0) throw OpenError(FFileName, errno);
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) {
    const int error = errno;
    ::close(FHandle);
    throw OpenError(FFileName, error);
  }
  // Only a regular file has a size to read up to; anything else (a folder,
  // a FIFO, a device) is refused now rather than read forever.
  if (!S_ISREG(info.st_mode)) {
    ::close(FHandle);
    if (S_ISDIR(info.st_mode)) throw OpenError(FFileName, EISDIR);
    throw NotAFileError(FFileName);
  }
  FSize = info.st_size;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int32_t TFileStream::Size32() const {
  if (FSize > INT32_MAX) throw OpenError(FFileName, EFBIG);
  return static_cast<std::int32_t>(FSize);
}

std::size_t TFileStream::ReadFileAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FHandle, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OpenError(FFileName, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace lcdpic::pictures
